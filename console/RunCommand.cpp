// run: the dialog's phases without the dialog, each status row on standard output.
#include <cstdio>
#include <cstring>

#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "RunTexts.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

// The two columns of the dialog's status list, separated by a tab.
void PrintRow(const char *text, int ok)
{
    printf("%s\t%s\n", RowStatusText(ok), text);
    // A deployment system may read the rows while the run goes on, or after killing it.
    fflush(stdout);
}

int OnStatus(const char *text, int ok, void *)
{
    PrintRow(text, ok);
    return 0;
}

}  // namespace

int RunRunCommand(const ConsoleArguments &arguments)
{
    logEnabled = arguments.logPath.empty() ? 0 : 1;
    strncpy(logFilePath, arguments.logPath.c_str(), sizeof logFilePath - 1);
    logFilePath[sizeof logFilePath - 1] = '\0';

    std::string script = ResolveScriptPath(arguments.scriptPath);
    CUninstallEngine engine;
    // The engine refuses a callback without a context; the rows need none, so any address does.
    int context = 0;
    engine.SetStatusCallback(OnStatus, &context);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (!engine.LoadScript(script.c_str())) {
        fprintf(stderr, "%s%s", kLoadFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    PrintRow(kLoadedRowText, 1);
    int completed = engine.Run();
    engine.UnloadScript();
    if (!completed) {
        fprintf(stderr, "%s%s\n", kRunFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    return engine.restartNeeded ? kRunDoneRestartNeeded : kRunDone;
}
