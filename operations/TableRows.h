// The rows of a table defined in one source file, walked elsewhere without knowing its size.
#pragma once

#include <cstddef>

template <typename Row>
struct TableRows {
    const Row *first;
    const Row *last;

    const Row *begin() const { return first; }
    const Row *end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
};
