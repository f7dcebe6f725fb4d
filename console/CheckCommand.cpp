// check: loads the script as a run does and prints what the linter finds, one line each, with
// its severity; or, with --json, one document holding the same.
#include <windows.h>

#include <cstdio>

#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ElementLines.h"
#include "JsonWriter.h"
#include "ScriptCheck.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

// Starts at zero, so a script that did not load can be printed with a fresh object and shows 0 for
// each severity.
struct FindingCounts {
    unsigned errors = 0;
    unsigned warnings = 0;
    unsigned notes = 0;
};

// The conditional yields the counter itself, not its value, so the increment acts on the chosen
// member. A severity that is neither note nor warning counts as an error.
FindingCounts Count(const std::vector<ScriptFinding> &findings)
{
    FindingCounts counts;
    for (const ScriptFinding &finding : findings)
        ++(finding.severity == kFindingNote      ? counts.notes
           : finding.severity == kFindingWarning ? counts.warnings
                                                 : counts.errors);
    return counts;
}

// Why the script did not load, in the words of the check's own lines: "not found", "cannot be
// read: " and the system's text, or "error: " and the parser's, with where the parser stopped.
struct LoadFailure {
    std::string text;
    // 0 means that no position is known; LoadFailureLine and PrintJson then leave out line and
    // column.
    int line = 0;
    int column = 0;
};

// The system's text for a Win32 error code, or "error " and the number when the system has none:
// the call then returns length 0 and the result stays empty.
std::string SystemText(DWORD code)
{
    char text[512] = {};
    // Inserts are ignored because no arguments are passed: a text with a placeholder such as %1
    // would otherwise ask for one.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    std::string result(text, length);
    // System messages usually end in a line break, which would split the one-line output.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' '))
        result.pop_back();
    return result.empty() ? "error " + std::to_string(code) : result;
}

// Asks three sources in turn: the parser's failure, then the system by opening the file again,
// then the loader's own text. Call it right after a failed LoadScript on the same engine, whose
// state it reads.
LoadFailure WhyNotLoaded(const std::string &script, const CUninstallEngine &engine)
{
    LoadFailure failure;
    if (engine.parseFailure.line > 0) {
        failure.text = "error: " + engine.parseFailure.message;
        failure.line = engine.parseFailure.line;
        failure.column = engine.parseFailure.column;
        return failure;
    }
    // The loader says only that it could not read: the system says why.
    HANDLE file = CreateFileA(script.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error code is fetched before any other call can replace it. ERROR_SUCCESS here means the
    // file could be opened this time.
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        failure.text = "not found";
    else if (error != ERROR_SUCCESS)
        failure.text = "cannot be read: " + SystemText(error);
    else {
        // The file opens now, so the system has no reason to give and the loader's text is used,
        // without its trailing line breaks.
        std::string loader = engine.GetErrorText();
        while (!loader.empty() && loader.back() == '\n')
            loader.pop_back();
        failure.text = "cannot be read: " + loader;
    }
    return failure;
}

// "SCRIPT: TEXT", or "SCRIPT:LINE:COLUMN: TEXT" where the parser stopped.
std::string LoadFailureLine(const std::string &script, const LoadFailure &failure)
{
    if (failure.line == 0)
        return script + ": " + failure.text;
    return script + ":" + std::to_string(failure.line) + ":" + std::to_string(failure.column) +
           ": " + failure.text;
}

std::string Counted(unsigned count, const char *one, const char *many)
{
    // Only 1 takes the singular: "1 error", but "0 errors" and "2 errors".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintText(const std::string &script, const std::vector<ScriptFinding> &findings,
               const FindingCounts &counts)
{
    for (const ScriptFinding &finding : findings)
        printf("%s:%d: %s: %s\n", script.c_str(), finding.line, SeverityWord(finding.severity),
               finding.text.c_str());
    // Warnings are named in the summary only when there are some. Two notes alone give "0 errors
    // and 2 notes found"; with one warning added it reads "0 errors, 1 warning and 2 notes found".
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

// A null loadFailure means the script loaded. The findings, the counts and the exit code are
// written in both cases, so a reader of the document finds the same keys; only loadError, line and
// column depend on the failure.
void PrintJson(const std::string &script, const LoadFailure *loadFailure,
               const std::vector<ScriptFinding> &findings, const FindingCounts &counts,
               bool strict, int exitCode)
{
    CJsonWriter json;
    json.BeginObject();
    json.String("command", "check");
    json.String("script", script);
    json.Bool("loaded", loadFailure == nullptr);
    if (loadFailure != nullptr) {
        json.String("loadError", loadFailure->text);
        if (loadFailure->line > 0) {
            json.Number("line", loadFailure->line);
            json.Number("column", loadFailure->column);
        }
    }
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
    // Written with fputs, not as a printf format, so a percent sign in a path or message stays as
    // it is.
    fputs(json.Text().c_str(), stdout);
}

}  // namespace

int RunCheckCommand(const ConsoleArguments &arguments)
{
    // The keyword lookups of the check are not operations: they belong in no log.
    logEnabled = 0;
    std::string script = ResolveScriptPath(arguments.scriptPath);
    CUninstallEngine engine;
    std::vector<int> startLines;
    // The loader also fills startLines, which CElementLines needs below to give the findings their
    // line numbers.
    if (!engine.LoadScript(script.c_str(), &startLines)) {
        LoadFailure failure = WhyNotLoaded(script, engine);
        // The JSON document goes to stdout even on failure, while the plain line goes to stderr.
        // The exit code passed here must match the one returned below.
        if (arguments.json)
            PrintJson(script, &failure, {}, FindingCounts(), arguments.strict, kCheckUnloadable);
        else
            fprintf(stderr, "%s\n", LoadFailureLine(script, failure).c_str());
        return kCheckUnloadable;
    }
    CElementLines lines(engine.document, startLines);
    std::vector<ScriptFinding> findings = CheckLoadedScript(engine, lines, ScriptFolder(script));
    FindingCounts counts = Count(findings);
    // Notes are information: not even --strict fails on them.
    bool failed = counts.errors > 0 || (arguments.strict && counts.warnings > 0);
    // Settled before printing because the JSON document carries it. With no errors and two
    // warnings the result is kCheckClean, or kCheckProblems under --strict.
    int exitCode = failed ? kCheckProblems : kCheckClean;
    if (arguments.json)
        PrintJson(script, nullptr, findings, counts, arguments.strict, exitCode);
    else
        PrintText(script, findings, counts);
    return exitCode;
}
