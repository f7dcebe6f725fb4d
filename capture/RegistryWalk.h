// The walk of a registry tree into a snapshot: every key, and every value with its type and
// its data, or a digest of data too large to keep.
#pragma once

#include <windows.h>

#include <string>

class CSnapshotWriter;

// Data larger than this is kept as its SHA-256 and its size.
const size_t kValueDataKept = 4096;

// Walks the key below root and everything below it into the section, each key named as
// rootName\subKey\...; view is 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY. A subkey named skipped
// (the 32-bit view's node seen from the 64-bit one) is not entered; empty skips none.
void WalkKeyTree(HKEY root, const std::string &rootName, const std::string &subKey, REGSAM view,
                 const char *section, const std::string &skipped, CSnapshotWriter &writer);

// A value's type and data in field form: "text:" for the string types, "hex:" for others,
// "sha256:DIGEST:SIZE" above kValueDataKept bytes.
std::string ValueFields(DWORD type, const std::string &data);
