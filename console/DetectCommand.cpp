// detect: whether the product is still on this machine, as a deployment system's detection rule
// asks it: a preview's own evaluation, version by version. Present means exit 0 and a line per
// version; absent means exit 1 and nothing on standard output.
#include <cstdio>

#include "AllUsersRun.h"
#include "ChangeRecorder.h"
#include "ConsoleCommands.h"
#include "DetectFindings.h"
#include "JsonWriter.h"
#include "RestartQueueEdit.h"
#include "RunTexts.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

// Evaluates the script with a CDetectFindings listening to the engine, then reports what it
// gathered as text or JSON together with an exit code. The observer has to be added before Run,
// since the findings are filled by the item reports that arrive during it. Printing starts only
// after the script is unloaded, from strings the findings hold themselves.
std::string Listed(const std::vector<std::string> &found)
{
    std::string text;
    for (const std::string &item : found)
        text += (text.empty() ? "" : "; ") + item;
    return text;
}

void PrintText(const CDetectFindings &findings)
{
    for (const VersionFindings &version : findings.Versions()) {
        // A version can have both present and waiting items and then gets a line on each stream.
        if (!version.present.empty())
            printf("Version %s (%s) is present: %s\n", version.name.c_str(), version.key.c_str(),
                   Listed(version.present).c_str());
        // On standard error: an absent product prints nothing on standard output.
        if (version.waiting != 0)
            fprintf(stderr,
                    "Version %s (%s): %u item(s) wait for the restart and count as gone.\n",
                    version.name.c_str(), version.key.c_str(), version.waiting);
    }
}

void PrintJson(const std::string &script, const CDetectFindings &findings, int exitCode,
               const std::string &error)
{
    CJsonWriter json;
    json.BeginObject();
    json.String("command", "detect");
    json.String("script", script);
    if (!error.empty())
        json.String("error", error);
    // Also false when the script failed to load or run; the error text and exit code 2 tell that
    // from an absent product.
    json.Bool("detected", exitCode == kDetectPresent);
    json.BeginArray("versions");
    for (const VersionFindings &version : findings.Versions()) {
        json.BeginObject();
        json.String("key", version.key);
        json.String("name", version.name);
        json.Bool("present", !version.present.empty());
        json.BeginArray("found");
        // Elements of an array have no key, hence the null name.
        for (const std::string &item : version.present)
            json.String(nullptr, item);
        json.EndArray();
        json.Number("waitingForRestart", version.waiting);
        json.EndObject();
    }
    json.EndArray();
    json.Number("exitCode", exitCode);
    json.EndObject();
    fputs(json.Text().c_str(), stdout);
}

}  // namespace

int RunDetectCommand(const ConsoleArguments &arguments)
{
    std::string script = ResolveScriptPath(arguments.scriptPath);
    // Declared first and so destroyed last: the findings keep a reference to it.
    CUninstallEngine engine;
    CDetectFindings findings(engine, QueuedDeletions());
    CChangeRecorder recorder(engine.operations);
    engine.operations.AddObserver(&findings);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    // Absent is the starting answer. A finished run with something present makes it 0, and a
    // failed load or run makes it 2, so a failure is not reported as absence.
    int exitCode = kDetectAbsent;
    std::string error;
    if (!engine.LoadScript(script.c_str())) {
        error = script + ": " + kLoadFailedText + engine.GetErrorText();
        exitCode = kDetectScriptError;
    } else {
        // Lives until the end of this block, so it spans both Run and UnloadScript.
        CAllUsersRun users(engine, arguments.allUsers);
        if (!engine.Run()) {
            error = script + ": " + kRunFailedText + engine.GetErrorText();
            exitCode = kDetectScriptError;
        } else if (findings.AnyPresent()) {
            exitCode = kDetectPresent;
        }
        engine.UnloadScript();
    }
    // With --json the document goes to standard output whatever the outcome, an error or an absent
    // product included.
    if (arguments.json) {
        PrintJson(script, findings, exitCode, error);
        return exitCode;
    }
    if (!error.empty()) {
        fprintf(stderr, "%s\n", error.c_str());
        return exitCode;
    }
    PrintText(findings);
    return exitCode;
}
