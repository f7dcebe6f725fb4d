// run: the dialog's phases without the dialog, each status row on standard output with what
// became of its items, then a summary; the exit code tells a deployment system the outcome.
#include <cstdio>
#include <cstring>

#include "AdministratorRights.h"
#include "AllUsersRun.h"
#include "BackupFolderPlace.h"
#include "BackupObserver.h"
#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ItemLines.h"
#include "JsonReport.h"
#include "LogEnding.h"
#include "RunCancel.h"
#include "RunLock.h"
#include "RunLog.h"
#include "RunSummary.h"
#include "RunTargets.h"
#include "RunTexts.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        printf("\t%s\n", line.c_str());
}

// The two columns of the dialog's status list, separated by a tab, then the row's items: a row
// is reported once its section's items are done.
class CRowPrinter {
public:
    explicit CRowPrinter(CItemLines &lines) : lines_(lines), rows_(0) {}

    void Print(const char *text, int ok)
    {
        // What a run does before its first row (win.ini) belongs to the load row above it.
        if (rows_++ == 1)
            PrintLines(lines_.Take());
        printf("%s\t%s\n", RowStatusText(ok), text);
        PrintLines(lines_.Take());
        // A deployment system may read the rows while the run goes on, or after killing it.
        fflush(stdout);
    }

    void Finish()
    {
        PrintLines(lines_.Take());
        fflush(stdout);
    }

private:
    CItemLines &lines_;
    int rows_;
};

int OnStatus(const char *text, int ok, void *context)
{
    static_cast<CRowPrinter *>(context)->Print(text, ok);
    return 0;
}

// With --json the rows go into the document, each with the version it belongs to.
struct JsonRows {
    CJsonReport &report;
    CUninstallEngine &engine;
};

int OnJsonStatus(const char *text, int ok, void *context)
{
    JsonRows *rows = static_cast<JsonRows *>(context);
    rows->report.Row(text, ok, rows->engine.versionKey);
    return 0;
}

}  // namespace

int RunRunCommand(const ConsoleArguments &arguments)
{
    std::string script = ResolveScriptPath(arguments.scriptPath);
    CJsonReport report(false);
    CJsonReport::Ending ending;
    ending.script = script;
    // Checked before anything is loaded or changed: a run without the rights would leave a
    // half-removed product behind.
    if (!HasAdministratorRights())
        return EndEarly(arguments.json, report, ending, kRunNotAdministrator,
                        "UninstallConsole: run needs administrator rights; start it from an "
                        "elevated command prompt. Nothing was changed.\n");
    // Held until the run's last line: a dialog or another run started meanwhile waits its turn.
    CRunLock lock;
    RunLockResult taken = lock.Take();
    if (taken == kRunLockHeld)
        return EndEarly(arguments.json, report, ending, kRunAnotherInProgress,
                        "UninstallConsole: another run of the uninstall tool is in progress on "
                        "this machine; nothing was changed. Try again once it has ended.\n");
    StartRunLog(arguments.logPath, "run", script);
    CLogEnding logEnding;
    // A run that ends before its rows still closes its log with the outcome.
    auto endEarly = [&](int exitCode, const std::string &text) {
        logEnabled = 0;
        std::string line = text;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        logEnding.Write(arguments.logPath, {line}, exitCode, false);
        return EndEarly(arguments.json, report, ending, exitCode, text);
    };
    std::string takeoverNote;
    if (taken == kRunLockTakenOver)
        takeoverNote = "Note: the run before this one ended without finishing (it was stopped "
                       "from outside); look at what it left with preview.";
    CRunCancel cancel;

    // The observers outlive the engine whose operations tell them.
    CItemLines lines(false);
    CRunSummary summary;
    CRowPrinter printer(lines);
    CRunBackup backup;
    CBackupObserver backupObserver(backup);
    CUninstallEngine engine;
    JsonRows jsonRows = {report, engine};
    engine.operations.AddObserver(arguments.json ? static_cast<IItemObserver *>(&report)
                                                 : &lines);
    engine.operations.AddObserver(&summary);
    engine.operations.AddObserver(&logEnding);
    engine.stopRequest = cancel.Request();
    if (arguments.json)
        engine.SetStatusCallback(OnJsonStatus, &jsonRows);
    else
        engine.SetStatusCallback(OnStatus, &printer);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (!engine.LoadScript(script.c_str()))
        return endEarly(kRunScriptError, script + ": " + kLoadFailedText + engine.GetErrorText());
    ending.loaded = true;
    // Only once the script is known good: a run that cannot start leaves no backup folder.
    if (!arguments.backupPath.empty()) {
        std::string why =
            BackupTargetRefusal(arguments.backupPath, RunTargets(script, arguments.allUsers));
        if (!why.empty() ||
            !backup.Open(arguments.backupPath, script, engine.operations.ProtectedFolders(), why))
            return endEarly(kExitBadCommandLine, "UninstallConsole: " + why + "\n");
        engine.operations.AddObserver(&backupObserver);
    }
    if (arguments.json)
        report.Row(kLoadedRowText, 1, "");
    else
        printer.Print(kLoadedRowText, 1);
    int completed = 0;
    std::string accountNote;
    {
        CAllUsersRun users(engine, arguments.allUsers);
        completed = engine.Run();
        summary.RecheckKept(
        [&](const ItemReport &kept) { return KeptHeldNow(engine.operations, kept); });
        if (!arguments.json)
            printer.Finish();
        accountNote = users.SystemAccountNote();
    }
    engine.UnloadScript();
    std::string backupLine;
    if (!arguments.backupPath.empty()) {
        BackupTotals totals = backup.Finish();
        backupLine = "Backup in " + backup.Folder() + ": " +
                     DescribeBackupContent(totals.files, totals.fileBytes, totals.keys,
                                           totals.values) +
                     ", " + std::to_string(totals.folderBytes) + " bytes in all";
    }
    // A stopped run ends as cancelled whatever its items came to: the rest was never tried.
    int exitCode = completed && engine.stopped ? kRunCancelled
                                               : summary.ExitCode(completed, engine.restartNeeded);
    std::string stopLine;
    if (engine.stopped)
        stopLine = "Cancelled: the run stopped between two items; what is listed above was done, "
                   "nothing after it was touched.";
    logEnabled = 0;
    std::vector<std::string> ended;
    for (const std::string &note : {takeoverNote, stopLine, accountNote})
        if (!note.empty())
            ended.push_back(note);
    if (!completed)
        ended.push_back(script + ": " + kRunFailedText + engine.GetErrorText());
    else
        for (const std::string &line : summary.Lines(false))
            ended.push_back(line);
    if (!backupLine.empty())
        ended.push_back(backupLine);
    logEnding.Write(arguments.logPath, ended, exitCode, summary.Counts().restartNeeded);
    cancel.Finished();
    if (arguments.json) {
        for (const std::string &note : {takeoverNote, stopLine, accountNote, backupLine})
            if (!note.empty())
                report.Note(note);
        if (!completed)
            report.Error(std::string(kRunFailedText) + engine.GetErrorText());
        ending.exitCode = exitCode;
        fputs(report.Document(ending, &summary).c_str(), stdout);
        return exitCode;
    }
    for (const std::string &note : {takeoverNote, stopLine, accountNote})
        if (!note.empty())
            printf("%s\n", note.c_str());
    if (!completed) {
        fprintf(stderr, "%s: %s%s\n", script.c_str(), kRunFailedText, engine.GetErrorText());
        return exitCode;
    }
    for (const std::string &line : summary.Lines(false))
        printf("%s\n", line.c_str());
    if (!backupLine.empty())
        printf("%s\n", backupLine.c_str());
    return exitCode;
}
