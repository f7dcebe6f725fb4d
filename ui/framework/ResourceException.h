// The exception a control raises when a window class it needs cannot be registered.
#pragma once

#include <exception>

class CResourceException : public std::exception {
public:
    const char* what() const noexcept override { return "resource not available"; }
};
