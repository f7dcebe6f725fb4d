// A whole file read into memory.
#pragma once

#include <string>

// The file's bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string &path, std::string &bytes);
