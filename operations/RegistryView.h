// Which registry view an item acts on, as its script names it.
#pragma once

#include <string>

// The 32-bit one is what the tool always used.
enum RegistryView { kRegistryView32, kRegistryView64 };
inline RegistryView RegistryViewOf(const std::string &text)
{
    return text == "64" ? kRegistryView64 : kRegistryView32;
}
