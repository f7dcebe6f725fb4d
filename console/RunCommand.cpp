// run: the dialog's phases without the dialog, each status row on standard output with what
// became of its items, then a summary; the exit code tells a deployment system the outcome.
#include <cstdio>
#include <cstring>

#include "AdministratorRights.h"
#include "AllUsersRun.h"
#include "BackupObserver.h"
#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ItemLines.h"
#include "RunLog.h"
#include "RunSummary.h"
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

}  // namespace

int RunRunCommand(const ConsoleArguments &arguments)
{
    std::string script = ResolveScriptPath(arguments.scriptPath);
    // Checked before anything is loaded or changed: a run without the rights would leave a
    // half-removed product behind.
    if (!HasAdministratorRights()) {
        fprintf(stderr, "UninstallConsole: run needs administrator rights; start it from an "
                        "elevated command prompt. Nothing was changed.\n");
        return kRunNotAdministrator;
    }
    StartRunLog(arguments.logPath, "run", script);

    // The observers outlive the engine whose operations tell them.
    CItemLines lines(false);
    CRunSummary summary;
    CRowPrinter printer(lines);
    CRunBackup backup;
    CBackupObserver backupObserver(backup);
    CUninstallEngine engine;
    engine.operations.AddObserver(&lines);
    engine.operations.AddObserver(&summary);
    engine.SetStatusCallback(OnStatus, &printer);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (!engine.LoadScript(script.c_str())) {
        fprintf(stderr, "%s: %s%s", script.c_str(), kLoadFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    // Only once the script is known good: a run that cannot start leaves no backup folder.
    if (!arguments.backupPath.empty()) {
        std::string why;
        if (!backup.Open(arguments.backupPath, script, why)) {
            fprintf(stderr, "UninstallConsole: %s\n", why.c_str());
            return kExitBadCommandLine;
        }
        engine.operations.AddObserver(&backupObserver);
    }
    printer.Print(kLoadedRowText, 1);
    int completed = 0;
    {
        CAllUsersRun users(engine, arguments.allUsers);
        completed = engine.Run();
        printer.Finish();
        std::string note = users.SystemAccountNote();
        if (!note.empty())
            printf("%s\n", note.c_str());
    }
    engine.UnloadScript();
    BackupTotals totals;
    if (!arguments.backupPath.empty())
        totals = backup.Finish();
    if (!completed) {
        fprintf(stderr, "%s: %s%s\n", script.c_str(), kRunFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    for (const std::string &line : summary.Lines(false))
        printf("%s\n", line.c_str());
    if (!arguments.backupPath.empty())
        printf("Backup in %s: %s, %s bytes in all\n", backup.Folder().c_str(),
               DescribeBackupContent(totals.files, totals.fileBytes, totals.keys, totals.values)
                   .c_str(),
               std::to_string(totals.folderBytes).c_str());
    if (summary.AnyRefusedOrFailed())
        return kRunItemsFailed;
    return engine.restartNeeded ? kRunDoneRestartNeeded : kRunDone;
}
