// The script linter: what a run would silently ignore or get wrong, each with its line.
#pragma once

#include <string>
#include <vector>

class CUninstallEngine;
class CElementLines;

// An error: the tool would ignore or get wrong what the author wrote. A warning: a run would do
// what the item says, but that is likely to remove what the author did not mean. A note: worth
// knowing, though often meant so.
enum FindingSeverity { kFindingError, kFindingWarning, kFindingNote };

struct ScriptFinding {
    int line;
    std::string text;
    FindingSeverity severity = kFindingError;
};

// "error", "warning" or "note", as each line of the check says it.
const char *SeverityWord(FindingSeverity severity);

// Checks the script the engine has loaded. Tools of exec_tools items are looked for in
// toolsFolder (ending with "\"), which becomes the engine's tools folder as in a run. The
// findings come sorted by line.
std::vector<ScriptFinding> CheckLoadedScript(CUninstallEngine &engine, const CElementLines &lines,
                                             const std::string &toolsFolder);
