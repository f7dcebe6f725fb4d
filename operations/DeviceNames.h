// The names the system reads as devices in every folder (CON, NUL, COM1...): a path holding
// one names no file of the disk for the name calls, and a removal must not act on it.
#pragma once

#include <string>

// The first part of the path that the system reads as a device, as the path writes it; empty
// when there is none. A name is one with any extension and with trailing blanks.
std::string DeviceNameIn(const std::string &path);
