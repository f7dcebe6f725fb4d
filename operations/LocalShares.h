// A share of this machine, named by a UNC path, is a local folder in disguise: the names this
// machine answers to, and the folder each of its shares serves.
#pragma once

#include <string>

// True when a UNC path's server is this machine: "localhost", a loopback address in any form
// the resolver reads ("127.1", "0x7f000001", an IPv6 literal of ::1), the computer's NetBIOS,
// DNS or full DNS name, or one of its own addresses.
bool IsThisMachine(const std::string &server);

// The local folder that the named share of this machine serves, in canonical form; false when
// the folder cannot be learned.
bool LocalFolderOfShare(const std::string &share, std::string &folder);

// An IPv4 address in the forms the resolver reads (one to four parts, each decimal, octal with
// a leading 0 or hexadecimal with 0x), first byte first; false for anything else.
bool ParseIpv4(const std::string &text, unsigned char address[4]);
// The address of an IPv6 literal as UNC paths write one ("fe80--1s4.ipv6-literal.net": "-"
// for ":", "s" before the zone); false for anything else.
bool ParseIpv6Literal(const std::string &text, unsigned char address[16]);
