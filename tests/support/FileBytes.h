// Whole files as bytes, in portable C++: shared by the tests under Wine and the native tests.
#pragma once

#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string &path);
// Writes the bytes as the whole file; nothing when it cannot be created.
void WriteFile(const std::string &path, const std::string &bytes);

}  // namespace testsupport
