// The script linter: what a run would silently ignore or get wrong, each with its line.
#pragma once

#include <string>
#include <vector>

class CUninstallEngine;
class CElementLines;

struct ScriptFinding {
    int line;
    std::string text;
    // Worth knowing, though the script may mean exactly what it says: not a problem.
    bool note = false;
};

// Checks the script the engine has loaded. Tools of exec_tools items are looked for in
// toolsFolder (ending with "\"), which becomes the engine's tools folder as in a run. The
// findings come sorted by line.
std::vector<ScriptFinding> CheckLoadedScript(CUninstallEngine &engine, const CElementLines &lines,
                                             const std::string &toolsFolder);
