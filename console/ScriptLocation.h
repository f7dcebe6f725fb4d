// Where the script and the tool programs are: the script given, or config.xml beside us.
#pragma once

#include <string>

// The script given on the command line, or config.xml in this program's folder.
std::string ResolveScriptPath(const std::string &given);

// The folder holding the script, as a full path ending with "\": the tools folder of a run.
std::string ScriptFolder(const std::string &scriptPath);
