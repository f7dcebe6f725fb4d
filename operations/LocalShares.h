// A share of this machine, named by a UNC path, is a local folder in disguise: the names this
// machine answers to, and the folder each of its shares serves.
#pragma once

#include <string>

// True when a UNC path's server is this machine: "localhost", a loopback address in any form
// the resolver reads ("127.1", "0x7f000001", an IPv6 literal of ::1), the computer's NetBIOS,
// DNS or full DNS name, or one of its own addresses.
bool IsThisMachine(const std::string &server);

// The local folder, a drive path as the system names it, that the named share of this machine
// serves; false when the folder cannot be learned.
bool LocalFolderOfShare(const std::string &share, std::string &folder);
