// preview: a whole run through the same walkers, dispatcher and primitives, with every
// system-changing call recorded instead of made; each row is printed with what its items would
// come to, as the operations report them, then the summary the run would end with; or, with
// --json, one document holding the same.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AllUsersRun.h"
#include "AsciiCase.h"
#include "BackupEstimate.h"
#include "ChangeRecorder.h"
#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "FoundTargets.h"
#include "ItemLines.h"
#include "JsonReport.h"
#include "LogEnding.h"
#include "RunBackup.h"
#include "RunLog.h"
#include "RunSummary.h"
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "ScriptKeywords.h"
#include "ScriptLocation.h"
#include "ScriptQueries.h"
#include "SectionTable.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace {

// A backup reads each file before its item removes it; one it cannot read fails that item.
std::string UnreadableNote(const std::vector<std::pair<std::string, DWORD>> &unreadable)
{
    if (unreadable.empty())
        return std::string();
    const std::string first =
        unreadable[0].first + " (not saved, error " + std::to_string(unreadable[0].second) + ")";
    if (unreadable.size() == 1)
        return "; it could not save " + first + ", and a run with --backup would fail its item";
    return "; it could not save " + std::to_string(unreadable.size()) + " files, the first " +
           first + ", and a run with --backup would fail their items";
}

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        printf("\t%s\n", line.c_str());
}

// Holds each row until the next one arrives: a row's items are done before it is reported,
// and the installation folder of a version is set just after its first row. With a JSON
// report the rows go there as they come, and only the folder's note waits.
class CPreviewPrinter {
public:
    CPreviewPrinter(CUninstallEngine &engine, CItemLines &lines, CJsonReport *json)
        : engine_(engine), lines_(lines), json_(json), rows_(0), held_(false), heldOk_(0)
    {
    }

    void OnRow(const char *text, int ok)
    {
        size_t jsonRow = json_ != nullptr ? json_->Row(text, ok, engine_.versionKey) : 0;
        std::vector<std::string> lines = lines_.Take();
        if (rows_ == 0) {
            // Before the first row a run only cleans win.ini: that belongs to the load row.
            PrintLines(lines);
            lines.clear();
        }
        PrintHeld();
        held_ = true;
        heldText_ = text;
        heldOk_ = ok;
        heldLines_ = lines;
        ++rows_;
        heldPathRow_ = engine_.versionRow == kInstallPathRow;
        heldJsonRow_ = jsonRow;
        heldVersionKey_ = engine_.versionKey;
        heldVersionName_ = engine_.versionName;
    }

    void Finish()
    {
        PrintHeld();
        PrintLines(lines_.Take());
    }

private:
    void PrintHeld()
    {
        if (!held_)
            return;
        held_ = false;
        bool pathRow = heldPathRow_;
        if (json_ != nullptr) {
            if (pathRow)
                json_->RowNote(heldJsonRow_, FolderNote());
            return;
        }
        if (pathRow)
            printf("Version %s (%s)\n", heldVersionName_.c_str(), heldVersionKey_.c_str());
        printf("%s\t%s\n", RowStatusText(heldOk_), heldText_.c_str());
        if (pathRow)
            printf("\t%s\n", FolderNote().c_str());
        PrintLines(heldLines_);
        fflush(stdout);
    }

    std::string FolderNote()
    {
        const std::string &folder = engine_.operations.appPath;
        if (engine_.folderOrigin == kFolderFromRegistry)
            return "installation folder (from the registry): " + folder;
        if (engine_.folderOrigin == kFolderBelowProgramFiles)
            return "installation folder (below Program Files): " + folder;
        if (folder.empty())
            return "installation folder: none found; app_path items remove nothing";
        return "installation folder: none found; app_path items act on the folder of the "
               "version before: " + folder;
    }

    CUninstallEngine &engine_;
    CItemLines &lines_;
    CJsonReport *json_;
    size_t heldJsonRow_ = 0;
    int rows_;
    bool held_;
    std::string heldText_;
    int heldOk_;
    std::vector<std::string> heldLines_;
    bool heldPathRow_ = false;
    std::string heldVersionKey_;
    std::string heldVersionName_;
};

int OnStatus(const char *text, int ok, void *context)
{
    static_cast<CPreviewPrinter *>(context)->OnRow(text, ok);
    return 0;
}

std::vector<std::string> KeywordLines(CUninstallEngine &engine)
{
    std::vector<std::string> lines;
    for (const std::string &keyword : FolderKeywordsInUse(engine, BranchFor(GetPlatformId()))) {
        std::string folder;
        int result = engine.operations.GetSpecialFolder(keyword.c_str(), folder);
        lines.push_back("folder keyword " + keyword + ": " +
                        (result == kResultDone
                             ? folder
                             : "not available here (" + std::to_string(result) + ")"));
    }
    return lines;
}

}  // namespace

int RunPreviewCommand(const ConsoleArguments &arguments)
{
    std::string script = ResolveScriptPath(arguments.scriptPath);
    StartRunLog(arguments.logPath, "preview", script);

    // The observers outlive the engine whose operations tell them.
    CItemLines lines(true);
    CRunSummary summary;
    CBackupEstimate estimate;
    CFoundTargets estimated(estimate);
    CJsonReport report(true);
    CJsonReport::Ending ending;
    ending.script = script;
    CUninstallEngine engine;
    CChangeRecorder recorder(engine.operations);
    estimate.AskFirst(recorder);
    engine.operations.AddObserver(arguments.json ? static_cast<IItemObserver *>(&report)
                                                 : &lines);
    engine.operations.AddObserver(&summary);
    CLogEnding logEnding;
    engine.operations.AddObserver(&logEnding);
    CPreviewPrinter printer(engine, lines, arguments.json ? &report : nullptr);
    engine.SetStatusCallback(OnStatus, &printer);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (!engine.LoadScript(script.c_str())) {
        std::string error = script + ": " + kLoadFailedText + engine.GetErrorText();
        logEnabled = 0;
        logEnding.Write(arguments.logPath, {error}, kRunScriptError, false);
        return EndEarly(arguments.json, report, ending, kRunScriptError, error);
    }
    ending.loaded = true;
    // Each line of the text that belongs to no row, in the text's words.
    std::vector<std::string> notes;
    if (!arguments.json)
        printf("Preview of %s: nothing is removed, stopped or started.\n", script.c_str());
    CAllUsersRun users(engine, arguments.allUsers);
    for (const UserProfile &user : users.Profiles())
        notes.push_back("User profile " + user.sid + ": " + user.folder + ", hive HKU\\" +
                        user.hiveName + (user.loadedForTheRun ? " (loaded for the preview)" : ""));
    std::vector<std::string> keywords = KeywordLines(engine);
    if (arguments.json) {
        report.Row(kLoadedRowText, 1, "");
        notes.insert(notes.end(), keywords.begin(), keywords.end());
    } else {
        for (const std::string &note : notes)
            printf("%s\n", note.c_str());
        notes.clear();
        printf("%s\t%s\n", RowStatusText(1), kLoadedRowText);
        PrintLines(keywords);
    }
    engine.operations.AddObserver(&estimated);
    int completed = engine.Run();
    estimated.Flush();
    summary.RecheckKept(
        [&](const ItemReport &kept) { return KeptHeldNow(engine.operations, kept); });
    printer.Finish();
    std::string accountNote = users.SystemAccountNote();
    if (!accountNote.empty())
        notes.push_back(accountNote);
    engine.UnloadScript();
    logEnabled = 0;
    std::string backupLine =
        "A backup of this run (run --backup) would hold " +
        DescribeBackupContent(estimate.Files() - estimate.Unreadable().size(), estimate.Bytes(),
                              estimate.Keys(), estimate.Values()) +
        UnreadableNote(estimate.Unreadable()) + ".";
    int runExitCode = summary.ExitCode(completed, engine.restartNeeded);
    std::vector<std::string> ended;
    if (completed) {
        ended = summary.Lines(true);
        ended.insert(ended.begin(), backupLine);
        ended.push_back("A run would end with exit code " + std::to_string(runExitCode) + ": " +
                        ExitCodeMeaning(runExitCode));
    } else {
        ended.push_back(script + ": " + kRunFailedText + engine.GetErrorText());
    }
    // A preview changed nothing, so nothing of its own waits for a restart.
    logEnding.Write(arguments.logPath, ended, completed ? kRunDone : kRunScriptError, false);
    if (arguments.json) {
        if (completed)
            notes.push_back(backupLine);
        else
            report.Error(std::string(kRunFailedText) + engine.GetErrorText());
        for (const std::string &note : notes)
            report.Note(note);
        ending.exitCode = completed ? kRunDone : kRunScriptError;
        ending.runExitCode = runExitCode;
        fputs(report.Document(ending, &summary).c_str(), stdout);
        return ending.exitCode;
    }
    for (const std::string &note : notes)
        printf("%s\n", note.c_str());
    if (!completed) {
        fflush(stdout);
        fprintf(stderr, "%s: %s%s\n", script.c_str(), kRunFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    // Before the summary, which ends the output as it ends a run's.
    printf("%s\n", backupLine.c_str());
    for (const std::string &line : summary.Lines(true))
        printf("%s\n", line.c_str());
    return kRunDone;
}
