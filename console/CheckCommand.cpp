// check: loads the script as a run does and prints what the linter finds, one line each.
#include <cstdio>

#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ElementLines.h"
#include "ScriptCheck.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

int RunCheckCommand(const ConsoleArguments &arguments)
{
    // The keyword lookups of the check are not operations: they belong in no log.
    logEnabled = 0;
    std::string script = ResolveScriptPath(arguments.scriptPath);
    CUninstallEngine engine;
    if (!engine.LoadScript(script.c_str())) {
        fprintf(stderr, "%s: the script cannot be loaded\n%s", script.c_str(),
                engine.GetErrorText());
        return kCheckUnloadable;
    }
    CElementLines lines(script, engine.document);
    std::vector<ScriptFinding> findings = CheckLoadedScript(engine, lines, ScriptFolder(script));
    size_t problems = 0;
    for (const ScriptFinding &finding : findings) {
        printf("%s:%d: %s%s\n", script.c_str(), finding.line, finding.note ? "note: " : "",
               finding.text.c_str());
        problems += finding.note ? 0 : 1;
    }
    if (problems == 0) {
        printf("%s: no problems found\n", script.c_str());
        return kCheckClean;
    }
    printf("%s: %u problem%s found\n", script.c_str(), static_cast<unsigned>(problems),
           problems == 1 ? "" : "s");
    return kCheckProblems;
}
