// check: loads the script as a run does and prints what the linter finds, one line each, with
// its severity; or, with --json, one document holding the same.
#include <cstdio>

#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ElementLines.h"
#include "JsonWriter.h"
#include "ScriptCheck.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

struct FindingCounts {
    unsigned errors = 0;
    unsigned warnings = 0;
    unsigned notes = 0;
};

FindingCounts Count(const std::vector<ScriptFinding> &findings)
{
    FindingCounts counts;
    for (const ScriptFinding &finding : findings)
        ++(finding.severity == kFindingNote      ? counts.notes
           : finding.severity == kFindingWarning ? counts.warnings
                                                 : counts.errors);
    return counts;
}

std::string Counted(unsigned count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintText(const std::string &script, const std::vector<ScriptFinding> &findings,
               const FindingCounts &counts)
{
    for (const ScriptFinding &finding : findings)
        printf("%s:%d: %s: %s\n", script.c_str(), finding.line, SeverityWord(finding.severity),
               finding.text.c_str());
    if (findings.empty())
        printf("%s: no problems found\n", script.c_str());
    else if (counts.warnings == 0)
        printf("%s: %s and %s found\n", script.c_str(),
               Counted(counts.errors, "error", "errors").c_str(),
               Counted(counts.notes, "note", "notes").c_str());
    else
        printf("%s: %s, %s and %s found\n", script.c_str(),
               Counted(counts.errors, "error", "errors").c_str(),
               Counted(counts.warnings, "warning", "warnings").c_str(),
               Counted(counts.notes, "note", "notes").c_str());
}

void PrintJson(const std::string &script, const char *loadError,
               const std::vector<ScriptFinding> &findings, const FindingCounts &counts,
               bool strict, int exitCode)
{
    CJsonWriter json;
    json.BeginObject();
    json.String("command", "check");
    json.String("script", script);
    json.Bool("loaded", loadError == nullptr);
    if (loadError != nullptr)
        json.String("loadError", loadError);
    json.Bool("strict", strict);
    json.BeginArray("findings");
    for (const ScriptFinding &finding : findings) {
        json.BeginObject();
        json.Number("line", finding.line);
        json.String("severity", SeverityWord(finding.severity));
        json.String("message", finding.text);
        json.EndObject();
    }
    json.EndArray();
    json.Number("errors", counts.errors);
    json.Number("warnings", counts.warnings);
    json.Number("notes", counts.notes);
    json.Number("exitCode", exitCode);
    json.EndObject();
    fputs(json.Text().c_str(), stdout);
}

}  // namespace

int RunCheckCommand(const ConsoleArguments &arguments)
{
    // The keyword lookups of the check are not operations: they belong in no log.
    logEnabled = 0;
    std::string script = ResolveScriptPath(arguments.scriptPath);
    CUninstallEngine engine;
    if (!engine.LoadScript(script.c_str())) {
        if (arguments.json)
            PrintJson(script, engine.GetErrorText(), {}, FindingCounts(), arguments.strict,
                      kCheckUnloadable);
        else
            fprintf(stderr, "%s: the script cannot be loaded\n%s", script.c_str(),
                    engine.GetErrorText());
        return kCheckUnloadable;
    }
    CElementLines lines(script, engine.document);
    std::vector<ScriptFinding> findings = CheckLoadedScript(engine, lines, ScriptFolder(script));
    FindingCounts counts = Count(findings);
    // Notes are information: not even --strict fails on them.
    bool failed = counts.errors > 0 || (arguments.strict && counts.warnings > 0);
    int exitCode = failed ? kCheckProblems : kCheckClean;
    if (arguments.json)
        PrintJson(script, nullptr, findings, counts, arguments.strict, exitCode);
    else
        PrintText(script, findings, counts);
    return exitCode;
}
