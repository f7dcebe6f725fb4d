// preview: a whole run through the same walkers, dispatcher and primitives, with every
// system-changing call recorded instead of made; each row is printed with what its items would
// come to, as the operations report them, then the summary the run would end with.
#include <cstdio>
#include <cstring>
#include <set>

#include "AllUsersRun.h"
#include "AsciiCase.h"
#include "BackupEstimate.h"
#include "ChangeRecorder.h"
#include "ConsoleCommands.h"
#include "DebugTrace.h"
#include "ItemLines.h"
#include "RunBackup.h"
#include "RunLog.h"
#include "RunSummary.h"
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "ScriptLocation.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "SectionTable.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace {

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        printf("\t%s\n", line.c_str());
}

// Holds each row until the next one arrives: a row's items are done before it is reported,
// and the installation folder of a version is set just after its first row.
class CPreviewPrinter {
public:
    CPreviewPrinter(CUninstallEngine &engine, CItemLines &lines)
        : engine_(engine), lines_(lines), rows_(0), held_(false), heldOk_(0)
    {
    }

    void OnRow(const char *text, int ok)
    {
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
        heldIndex_ = rows_++;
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
        bool pathRow = heldIndex_ % kRowsPerVersion == kInstallPathRow;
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
        if (heldOk_)
            return "installation folder (from the registry): " + folder;
        // The name counts as a run counts it: one the system cannot be given is no folder.
        char name[ScriptBufferSize + 1];
        std::string folderName;
        CXmlElement *installFolder =
            engine_.FindSection(heldVersionKey_.c_str(), "install_folder");
        if (engine_.GetAttribute(installFolder, "name", name, sizeof name) &&
            ScriptValueForSystem(name, engine_.operations.platformId, folderName) == kValueFits)
            return "installation folder (below Program Files): " + folder;
        if (folder.empty())
            return "installation folder: none found; app_path items remove nothing";
        return "installation folder: none found; app_path items act on the folder of the "
               "version before: " + folder;
    }

    CUninstallEngine &engine_;
    CItemLines &lines_;
    int rows_;
    bool held_;
    std::string heldText_;
    int heldOk_;
    std::vector<std::string> heldLines_;
    int heldIndex_ = 0;
    std::string heldVersionKey_;
    std::string heldVersionName_;
};

int OnStatus(const char *text, int ok, void *context)
{
    static_cast<CPreviewPrinter *>(context)->OnRow(text, ok);
    return 0;
}

// Every folder keyword the branch of this family uses, apart from the per-version app_path.
std::set<std::string> KeywordsInUse(CUninstallEngine &engine, const std::string &branchName)
{
    std::set<std::string> keywords;
    CXmlElement *list = engine.FindTopElement("version_list");
    if (list == nullptr)
        return keywords;
    for (CXmlElement *version = list->NextChild(nullptr); version != nullptr;
         version = list->NextChild(version)) {
        std::string branch = BranchPath(version->Name(), branchName);
        for (const SectionLayout &layout : kSections) {
            CXmlElement *section = engine.FindSection(branch.c_str(), layout.name);
            if (section == nullptr)
                continue;
            for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
                 item = section->NextChild(item)) {
                for (const ItemAttribute &attribute : layout.attributes) {
                    char value[ScriptBufferSize];
                    if (attribute.name == nullptr || attribute.use != kUseFolderKeyword ||
                        !engine.GetAttribute(item, attribute.name, value, sizeof value) ||
                        value[0] == '\0')
                        continue;
                    std::string keyword = AsciiLowered(value);
                    if (keyword != "app_path")
                        keywords.insert(keyword);
                }
            }
        }
    }
    return keywords;
}

void PrintKeywords(CUninstallEngine &engine)
{
    for (const std::string &keyword : KeywordsInUse(engine, BranchFor(GetPlatformId()))) {
        std::string folder;
        int result = engine.operations.GetSpecialFolder(keyword.c_str(), folder);
        if (result == kResultDone)
            printf("\tfolder keyword %s: %s\n", keyword.c_str(), folder.c_str());
        else
            printf("\tfolder keyword %s: not available here (%d)\n", keyword.c_str(), result);
    }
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
    CUninstallEngine engine;
    CChangeRecorder recorder(engine.operations);
    engine.operations.AddObserver(&lines);
    engine.operations.AddObserver(&summary);
    CPreviewPrinter printer(engine, lines);
    engine.SetStatusCallback(OnStatus, &printer);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (!engine.LoadScript(script.c_str())) {
        fprintf(stderr, "%s: %s%s", script.c_str(), kLoadFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    printf("Preview of %s: nothing is removed, stopped or started.\n", script.c_str());
    CAllUsersRun users(engine, arguments.allUsers);
    for (const UserProfile &user : users.Profiles())
        printf("User profile %s: %s, hive HKU\\%s%s\n", user.sid.c_str(), user.folder.c_str(),
               user.hiveName.c_str(), user.loadedForTheRun ? " (loaded for the preview)" : "");
    printf("%s\t%s\n", RowStatusText(1), kLoadedRowText);
    PrintKeywords(engine);
    engine.operations.AddObserver(&estimate);
    int completed = engine.Run();
    printer.Finish();
    std::string note = users.SystemAccountNote();
    if (!note.empty())
        printf("%s\n", note.c_str());
    engine.UnloadScript();
    logEnabled = 0;
    if (!completed) {
        fflush(stdout);
        fprintf(stderr, "%s: %s%s\n", script.c_str(), kRunFailedText, engine.GetErrorText());
        return kRunScriptError;
    }
    // Before the summary, which ends the output as it ends a run's.
    printf("A backup of this run (run --backup) would hold %s.\n",
           DescribeBackupContent(estimate.Files(), estimate.Bytes(), estimate.Keys(),
                                 estimate.Values())
               .c_str());
    for (const std::string &line : summary.Lines(true))
        printf("%s\n", line.c_str());
    return kRunDone;
}
