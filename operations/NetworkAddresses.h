// The addresses a UNC path may name a machine by, and whether one is this machine's.
#pragma once

#include <cstddef>
#include <string>

// An IPv4 address in the forms the resolver reads (one to four parts, each decimal, octal with
// a leading 0 or hexadecimal with 0x), first byte first; false for anything else.
bool ParseIpv4(const std::string &text, unsigned char address[4]);
// The address of an IPv6 literal as UNC paths write one ("fe80--1s4.ipv6-literal.net": "-"
// for ":", "s" before the zone); false for anything else.
bool ParseIpv6Literal(const std::string &text, unsigned char address[16]);

// True for a loopback address or one of this machine's own; size is 4 or 16.
bool IsOwnAddress(const unsigned char *address, size_t size);
