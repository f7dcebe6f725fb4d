// A demo installation of Corvantis as the shipped config.xml describes it, for ./run.sh and the
// end-to-end tests of the real program.
#pragma once

#include <string>

namespace demo {

// One version's files, folders, shortcuts and registry entries; version 9 is also registered
// under its registry key and its program (a copy of the sleeping helper found in
// programFolder, which ends with "\\") is started.
void Install(int version, const std::string &programFolder);

}  // namespace demo
