// What the primitives report to an observer: one outcome per item, with its target as resolved
// and the reason behind anything that was not simply removed, the moment before each removal,
// and the events of processes, tools, keywords and shortcuts. Against the real system; the
// table of system calls is replaced only for refusals Wine cannot produce.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::ScratchFolder;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

// Whether what an about-to-remove event names is still there when the event comes.
bool StillThere(const RemovalTarget &target)
{
    // The kind decides where to look: keys and values through root and subKey, and every kind not
    // named here as a path on disk. An INI entry is answered with true without a look, so
    // thereBefore proves nothing for that kind.
    switch (target.kind) {
    case kTargetKey:
        return testsupport::KeyExists(target.root, target.subKey);
    case kTargetValue:
        return testsupport::ValueExists(target.root, target.subKey, target.name);
    case kTargetIniEntry:
        return true;
    default:
        return GetFileAttributesA(target.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
}

// Everything the operations tell, in the order they tell it.
class CWatcher : public IItemObserver {
public:
    // Registers for the whole life of the object, so the operations must outlive the watcher. The
    // tests declare the operations first and the watcher after them, which makes the watcher go
    // first at the end of the scope.
    explicit CWatcher(CUninstallOperations &operations) : operations_(operations)
    {
        operations_.AddObserver(this);
    }
    // Also runs after a test has already taken the watcher off itself, as
    // AnObserverRemovedHearsNothingMore does, so RemoveObserver has to accept an observer that is
    // no longer registered.
    ~CWatcher() override { operations_.RemoveObserver(this); }
    // Registration goes by address: a copy would not be registered, yet its destructor would still
    // try to take it off.
    CWatcher(const CWatcher &) = delete;
    CWatcher &operator=(const CWatcher &) = delete;

    void OnItem(const ItemReport &report) override
    {
        // The full report goes to items for checks field by field, and a one-line text goes to
        // events, where the order between different kinds of event can be compared. Tests match
        // these texts exactly, so their wording is part of the expectations.
        items.push_back(report);
        events.push_back("item " + report.target);
    }
    void OnEntry(const EntryReport &entry) override
    {
        entries.push_back(entry);
        events.push_back("entry " + entry.path);
    }
    void OnAboutToRemove(const RemovalTarget &target) override
    {
        removals.push_back(target);
        // The look has to happen inside the callback, because the removal follows as soon as it
        // returns. The answer has the same index as its target in removals.
        thereBefore.push_back(StillThere(target));
        events.push_back("about to remove " + target.path);
    }
    void OnProcessStopped(const std::string &moduleName, DWORD processId) override
    {
        events.push_back("stopped " + moduleName + " " + std::to_string(processId));
    }
    void OnToolStarted(const std::string &commandLine, DWORD processId) override
    {
        // The process id changes from run to run, so it is kept beside the event and not in its
        // text; the tool test can then compare the whole list of events.
        toolProcessId = processId;
        events.push_back("started " + commandLine);
    }
    void OnToolEnded(const std::string &commandLine, ToolWait wait, DWORD exitCode) override
    {
        // The wait result is written as its enum number, and the tool test builds its expected
        // text with the same conversion. Renumbering ToolWait therefore breaks nothing here.
        events.push_back("ended " + commandLine + " " + std::to_string(wait) + " " +
                         std::to_string(exitCode));
    }
    void OnKeywordResolved(const std::string &keyword, int result,
                           const std::string &folder) override
    {
        // Carries the keyword as written and the numeric result. A keyword that resolves gives
        // result 0, as in "keyword APP_PATH 0 " followed by the folder.
        events.push_back("keyword " + keyword + " " + std::to_string(result) + " " + folder);
    }
    void OnShortcutMatched(const std::string &shortcut, const std::string &target) override
    {
        events.push_back("shortcut " + shortcut + " to " + target);
    }

    std::vector<ItemReport> items;
    std::vector<EntryReport> entries;
    std::vector<RemovalTarget> removals;
    // One flag for each entry of removals, in the same order.
    std::vector<bool> thereBefore;
    std::vector<std::string> events;
    DWORD toolProcessId = 0;

private:
    CUninstallOperations &operations_;
};

// What the four fields mean depends on the operation. For del_file and del_folder they are a name
// and a folder keyword; for del_regvalue a key, a value name and a keyword put before that name;
// for del_shortcut a place to search and a target, then a keyword for each; for exec_tool a
// program, its arguments and whether to wait. Fields left out stay empty strings.
OperationRequest Request(const std::string &first, const std::string &second = "",
                         const std::string &third = "", const std::string &fourth = "")
{
    OperationRequest request;
    request.first = first;
    request.second = second;
    request.third = third;
    request.fourth = fourth;
    return request;
}

// The item of a folder or key marked if_empty="yes".
OperationRequest IfEmpty(OperationRequest request)
{
    // The request comes in by value, so a call can be wrapped directly around Request(...) and no
    // other request is changed.
    request.ifEmpty = "yes";
    return request;
}

// A scratch installation each case builds what it needs in: files, a tree, a held file,
// shortcuts, and a registry key of its own.
struct World {
    // substr(5) cuts the five characters of "HKCU\", since ScratchKey takes the root as a handle
    // and the rest as a path. Members are initialised in the order they are declared, so keyPath
    // must stay above key.
    World()
        : folder("item-report"),
          keyPath("HKCU\\Software\\" + UniqueName("ItemReport")),
          key(HKEY_CURRENT_USER, keyPath.substr(5))
    {
    }
    ScratchFolder folder;
    std::string keyPath;
    testsupport::ScratchKey key;
    // Null until a case needs a file in use. It is declared after folder and so destroyed before
    // it; a file still held open would keep the scratch folder from being deleted.
    std::unique_ptr<restartqueue::CHeldOpen> held;
    restartqueue::CWininitBackup wininit;
};

// One row: how to build the item, and what its single report must say. The flags ask whether a
// text is present, not how it is worded, so messages can change without touching the table.
struct OutcomeCase {
    const char *name;
    // Matched with its case: the row with "Del_File" names no operation and ends as
    // kTargetNothing.
    const char *opCode;
    // Builds the case's part of the world and gives the item.
    std::function<OperationRequest(World &)> make;
    // Expected even when nothing was removed: a missing file is still reported as a kTargetFile.
    TargetKind kind;
    ItemOutcome outcome;
    // What the decisive entry must carry: the system's error, a reason, a protected target.
    DWORD error;
    bool reason;
    bool protectedTarget;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutcomeCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const OutcomeCase &each, std::ostream *out)
{
    *out << each.name;
}

// Two files and one subfolder below the top, and the tests count on exactly that: a full removal
// gives removedFiles 2 and removedFolders 1. Adding anything here changes those numbers and the
// expected order of removals.
std::string Tree(World &world)
{
    std::string top = world.folder / "Tree";
    MakeFolder(top);
    MakeFolder(top + "\\Sub");
    WriteFile(top + "\\a.dat", "a");
    WriteFile(top + "\\Sub\\b.dat", "b");
    return top;
}

// Gives back the folder to search, not the shortcut. Product.exe lies beside that folder, outside
// what the item searches, and exists so that the shortcut points at a real file.
std::string Shortcuts(World &world)
{
    std::string links = world.folder / "Links";
    MakeFolder(links);
    WriteFile(world.folder / "Product.exe", "x");
    testsupport::MakeShortcut(links + "\\Product.lnk", world.folder / "Product.exe");
    return links;
}

// Error and reason do not occur together: what the system answered carries an error code, what the
// operation decided itself carries a text, and a plain removal or an empty search carries neither.
// A protected target goes with kOutcomeRefused and with no other outcome. Root names are matched
// with their case, so "hkcu" is an unknown root and ends as not found with a reason.
const OutcomeCase kOutcomeCases[] = {
    {"FileRemoved", "del_file",
     [](World &w) {
         WriteFile(w.folder / "free.dll", "x");
         return Request(w.folder / "free.dll", "");
     },
     kTargetFile, kOutcomeRemoved, 0, false, false},
    {"FileMissing", "del_file", [](World &w) { return Request(w.folder / "absent.dll", ""); },
     kTargetFile, kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"FileIsAFolder", "del_file",
     [](World &w) {
         // The name exists but as a folder. That must come out as a failure with a reason, not as
         // a missing file.
         MakeFolder(w.folder / "Folder.dll");
         return Request(w.folder / "Folder.dll", "");
     },
     kTargetFile, kOutcomeFailed, 0, true, false},
    {"FileInUse", "del_file",
     [](World &w) {
         WriteFile(w.folder / "held.dll", "x");
         // With the file held open its deletion meets a sharing violation. The item is then queued
         // for the restart, and the report still keeps the error that made the queue necessary.
         w.held.reset(new restartqueue::CHeldOpen(w.folder / "held.dll"));
         return Request(w.folder / "held.dll", "");
     },
     kTargetFile, kOutcomeAtRestart, ERROR_SHARING_VIOLATION, false, false},
    {"FolderRemoved", "del_folder", [](World &w) { return Request(Tree(w), ""); }, kTargetFolder,
     kOutcomeRemoved, 0, false, false},
    {"FolderMissing", "del_folder", [](World &w) { return Request(w.folder / "Absent", ""); },
     kTargetFolder, kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"FolderIsAFile", "del_folder",
     [](World &w) {
         WriteFile(w.folder / "file.txt", "x");
         return Request(w.folder / "file.txt", "");
     },
     kTargetFolder, kOutcomeFailed, 0, true, false},
    {"FolderProtected", "del_folder", [](World &) { return Request("", "windows_folder"); },
     kTargetFolder, kOutcomeRefused, 0, true, true},
    {"FolderKeptNotEmpty", "del_folder", [](World &w) { return IfEmpty(Request(Tree(w), "")); },
     kTargetFolder, kOutcomeKept, 0, true, false},
    {"FolderRemovedEmpty", "del_folder",
     [](World &w) {
         MakeFolder(w.folder / "Empty");
         return IfEmpty(Request(w.folder / "Empty", ""));
     },
     kTargetFolder, kOutcomeRemoved, 0, false, false},
    {"KeyKeptNotEmpty", "del_regkey",
     [](World &w) {
         // A single value is enough for the key to count as not empty; it needs no subkey.
         w.key.SetString("a", "b");
         return IfEmpty(Request(w.keyPath));
     },
     kTargetKey, kOutcomeKept, 0, true, false},
    {"KeyRemovedEmpty", "del_regkey", [](World &w) { return IfEmpty(Request(w.keyPath)); },
     kTargetKey, kOutcomeRemoved, 0, false, false},
    {"KeyRemoved", "del_regkey",
     [](World &w) {
         // The same content as in KeyKeptNotEmpty but without the if_empty mark, so the pair shows
         // that the mark alone decides.
         w.key.SetString("a", "b");
         return Request(w.keyPath);
     },
     kTargetKey, kOutcomeRemoved, 0, false, false},
    {"KeyMissing", "del_regkey", [](World &w) { return Request(w.keyPath + "\\Absent"); },
     kTargetKey, kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"KeyWholeRoot", "del_regkey", [](World &) { return Request("HKCU\\"); }, kTargetKey,
     kOutcomeRefused, 0, true, true},
    {"KeyRootUnknown", "del_regkey",
     [](World &w) { return Request("hkcu" + w.keyPath.substr(4)); }, kTargetKey,
     kOutcomeNotFound, 0, true, false},
    {"ValueRemoved", "del_regvalue",
     [](World &w) {
         w.key.SetString("Tray", "tray.exe");
         return Request(w.keyPath, "Tray");
     },
     kTargetValue, kOutcomeRemoved, 0, false, false},
    {"ValueMissing", "del_regvalue", [](World &w) { return Request(w.keyPath, "Absent"); },
     kTargetValue, kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"ValueOfAMissingKey", "del_regvalue",
     [](World &w) { return Request(w.keyPath + "\\Absent", "Tray"); }, kTargetValue,
     kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"ProcessNotRunning", "kill_process",
     [](World &) { return Request(UniqueName("NotRunning") + ".exe"); }, kTargetProcess,
     kOutcomeNotFound, 0, false, false},
    {"ToolMissing", "exec_tool",
     [](World &w) { return Request(w.folder / "absent.exe", "/quiet", "yes"); }, kTargetTool,
     kOutcomeNotFound, ERROR_FILE_NOT_FOUND, false, false},
    {"ToolNotAProgram", "exec_tool",
     [](World &w) {
         // The file exists, so the start gets as far as reading it and fails with
         // ERROR_BAD_EXE_FORMAT. This keeps a broken program apart from a missing one, which ends
         // as not found.
         WriteFile(w.folder / "text.exe", "not a program");
         return Request(w.folder / "text.exe", "", "yes");
     },
     kTargetTool, kOutcomeFailed, ERROR_BAD_EXE_FORMAT, false, false},
    {"ShortcutsMatched", "del_shortcut",
     [](World &w) { return Request(Shortcuts(w), w.folder / "Product.exe"); }, kTargetShortcut,
     kOutcomeRemoved, 0, false, false},
    {"ShortcutsNoneMatch", "del_shortcut",
     [](World &w) { return Request(Shortcuts(w), "Other.exe"); }, kTargetShortcut,
     kOutcomeNotFound, 0, false, false},
    {"ShortcutsWithoutTarget", "del_shortcut", [](World &w) { return Request(Shortcuts(w), ""); },
     kTargetShortcut, kOutcomeRefused, 0, true, true},
    {"KeywordUnknown", "del_file", [](World &) { return Request("a.dll", "no_such_folder"); },
     kTargetFile, kOutcomeNotFound, 0, true, false},
    {"OpCodeUnknown", "Del_File", [](World &w) { return Request(w.folder / "a.dll", ""); },
     kTargetNothing, kOutcomeNotFound, 0, true, false},
};

class ItemOutcomes : public testing::TestWithParam<OutcomeCase> {};

// The world is built before the watcher registers, so the events hold only what the operation
// itself did. One body serves every row, which is why each expectation comes from the table.
TEST_P(ItemOutcomes, EachItemEndsInOneReportThatSaysWhy)
{
    const OutcomeCase &c = GetParam();
    World world;
    OperationRequest request = c.make(world);
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation(c.opCode, request);

    // A fatal check, because the next line takes the first element. It also catches an operation
    // that reports twice or not at all.
    ASSERT_EQ(watcher.items.size(), 1u);
    const ItemReport &report = watcher.items[0];
    // The report gives the item back as it was written, before keywords are resolved; the resolved
    // form is in target and name.
    EXPECT_EQ(report.opCode, c.opCode);
    EXPECT_EQ(report.item.first, request.first);
    EXPECT_EQ(report.item.second, request.second);
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.decisive.outcome, c.outcome);
    EXPECT_EQ(report.decisive.error, c.error);
    EXPECT_EQ(!report.decisive.reason.empty(), c.reason) << report.decisive.reason;
    EXPECT_EQ(!report.decisive.protectedTarget.empty(), c.protectedTarget);
    // In this table a restart is needed exactly when the outcome is kOutcomeAtRestart. That is not
    // a general rule: a removed service key needs one too and has its own test below.
    EXPECT_EQ(report.restartNeeded, c.outcome == kOutcomeAtRestart);
    // The operations keep a number of their own for the whole run; after a single item it must
    // agree with that item's flag.
    EXPECT_EQ(report.restartNeeded, operations.restartNeeded == 1);
    // The item's report comes last, after everything it met.
    EXPECT_EQ(watcher.events.back(), "item " + report.target);
}

// googletest takes the returned text as part of the test's name, so the names in the table must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Items, ItemOutcomes, testing::ValuesIn(kOutcomeCases),
                         [](const testing::TestParamInfo<OutcomeCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

TEST(ItemReport, TheTargetIsTheItemAsResolved)
{
    World world;
    CUninstallOperations operations;
    // The folder that the app_path keyword stands for. It has to be set before the items run,
    // since they resolve the keyword as they are carried out.
    operations.appPath = world.folder.Path();
    WriteFile(world.folder / "a.dll", "x");
    CWatcher watcher(operations);
    operations.ExecuteOperation("del_file", Request("a.dll", "APP_PATH"));
    // The keyword applies to the value's name and not to its key: the target stays the key path,
    // and the name becomes the full path of a.dll.
    operations.ExecuteOperation("del_regvalue", Request(world.keyPath, "a.dll", "app_path"));
    // Neither Links nor Product.exe exists in this world. The report must give both resolved paths
    // all the same, because resolving comes before looking.
    operations.ExecuteOperation("del_shortcut",
                                Request("Links", "Product.exe", "app_path", "app_path"));
    ASSERT_EQ(watcher.items.size(), 3u);
    EXPECT_EQ(watcher.items[0].target, world.folder / "a.dll");
    EXPECT_EQ(watcher.items[0].item.first, "a.dll");
    EXPECT_EQ(watcher.items[1].target, world.keyPath);
    EXPECT_EQ(watcher.items[1].name, world.folder / "a.dll");
    EXPECT_EQ(watcher.items[2].target, world.folder / "Links");
    EXPECT_EQ(watcher.items[2].name, world.folder / "Product.exe");
    // Each keyword as the item writes it, with the folder it stands for.
    std::vector<std::string> keywords;
    for (const std::string &event : watcher.events)
        if (event.compare(0, 8, "keyword ") == 0)
            keywords.push_back(event);
    // One keyword from the file item, one from the value item and two from the shortcut item make
    // four events. Upper and lower case resolve alike, but each event keeps the spelling of its
    // item.
    std::string folder = " 0 " + world.folder.Path();
    std::vector<std::string> expected = {"keyword APP_PATH" + folder, "keyword app_path" + folder,
                                         "keyword app_path" + folder,
                                         "keyword app_path" + folder};
    EXPECT_EQ(keywords, expected);
}

TEST(ItemReport, AFolderThatKeepsSomethingForTheRestartIsDecidedByIt)
{
    World world;
    std::string top = Tree(world);
    WriteFile(top + "\\Sub\\held.log", "x");
    world.held.reset(new restartqueue::CHeldOpen(top + "\\Sub\\held.log"));
    // Without the hold the file would simply be deleted, and every check below would fail for a
    // misleading cause.
    ASSERT_TRUE(world.held->IsHeld());
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation("del_folder", Request(top, ""));

    ASSERT_EQ(watcher.items.size(), 1u);
    const ItemReport &report = watcher.items[0];
    EXPECT_EQ(report.outcome, kOutcomeAtRestart);
    // The decisive entry is the one that explains the outcome, here the held file deep in the tree
    // and not the folder the item named.
    EXPECT_EQ(report.decisive.path, top + "\\Sub\\held.log");
    EXPECT_EQ(report.decisive.restartCause, kRestartInUse);
    EXPECT_EQ(report.decisive.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // a.dat and b.dat went now; Sub and the top folder follow the held file to the restart.
    EXPECT_EQ(report.removedFiles, 2u);
    EXPECT_EQ(report.removedFolders, 0u);
    ASSERT_FALSE(watcher.entries.empty());
    // Content is reported before the folder that holds it, so the top folder comes last. Nothing
    // blocks it directly; it waits because something inside it waits, hence kRestartForContent and
    // not kRestartInUse.
    const EntryReport &last = watcher.entries.back();
    EXPECT_EQ(last.path, top);
    EXPECT_EQ(last.outcome, kOutcomeAtRestart);
    EXPECT_EQ(last.restartCause, kRestartForContent);
}

TEST(ItemReport, AWholeTreeCountsWhatWentBelowItsTop)
{
    World world;
    std::string top = Tree(world);
    CUninstallOperations operations;
    CWatcher watcher(operations);
    // An empty name below the folder's keyword stands for the folder itself, with its "\".
    operations.appPath = top;
    operations.ExecuteOperation("del_folder", Request("", "app_path"));
    ASSERT_EQ(watcher.items.size(), 1u);
    // The target keeps the trailing backslash that comes from joining the folder with an empty
    // name, while the decisive path is the folder without it. A comparison of the two has to allow
    // for that.
    EXPECT_EQ(watcher.items[0].target, top + "\\");
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeRemoved);
    EXPECT_EQ(watcher.items[0].decisive.path, top);
    EXPECT_EQ(watcher.items[0].removedFiles, 2u);
    // Sub is the one folder counted. The top folder is the item itself and is told by the outcome,
    // not by the count.
    EXPECT_EQ(watcher.items[0].removedFolders, 1u);
    EXPECT_FALSE(Exists(top));
}

TEST(ItemReport, AServiceKeyIsRemovedAndStillNeedsTheRestart)
{
    // The place below Services is what makes this a service key; a key elsewhere, as in the
    // KeyRemoved case, asks for no restart. Creating it under HKEY_LOCAL_MACHINE needs
    // administrator rights.
    std::string subKey = "SYSTEM\\CurrentControlSet\\Services\\" + UniqueName("CvService");
    testsupport::ScratchKey service(HKEY_LOCAL_MACHINE, subKey);
    service.SetString("ImagePath", "cvagent.sys");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation("del_regkey", Request("HKLM\\" + subKey));
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeRemoved);
    // The key is already gone, so the outcome is not kOutcomeAtRestart, yet the flag is set. Code
    // that wants to know about the restart must read restartNeeded and not infer it from the
    // outcome.
    EXPECT_TRUE(watcher.items[0].restartNeeded);
    EXPECT_EQ(watcher.items[0].decisive.restartCause, kRestartForService);
}

TEST(ItemReport, AMarkedFileWaitsForTheRestartByItsName)
{
    World world;
    WriteFile(world.folder / "driver.sys", "x");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    // The five # signs are a mark inside the name and not part of it: "dri#####ver.sys" means
    // driver.sys on disk. Nothing holds that file, so only the mark can be why it waits.
    operations.ExecuteOperation("del_file", Request(world.folder / "dri#####ver.sys", ""));
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeAtRestart);
    EXPECT_EQ(watcher.items[0].decisive.restartCause, kRestartByName);
    // Queued and not deleted: the file must still be there when the operation returns.
    EXPECT_TRUE(Exists(world.folder / "driver.sys"));
}

// Refusals that Wine, where the tests run as an administrator, never gives.
BOOL WINAPI RefuseMove(LPCSTR, LPCSTR, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
// This call and the two registry ones below return the error code itself, so they leave the last
// error alone.
DWORD RefuseWininit(const char *)
{
    return ERROR_ACCESS_DENIED;
}
DWORD WINAPI RefuseKey(HKEY, LPCSTR)
{
    return ERROR_ACCESS_DENIED;
}
LONG WINAPI RefuseValue(HKEY, LPCSTR)
{
    return ERROR_ACCESS_DENIED;
}

// Like OutcomeCase, but every row must end in the same failure, so it holds what to build and
// which calls to replace instead of expected values.
struct RefusalCase {
    const char *name;
    const char *opCode;
    std::function<OperationRequest(World &)> make;
    std::function<void(SystemCalls &)> refuse;
};

void PrintTo(const RefusalCase &each, std::ostream *out)
{
    *out << each.name;
}

const RefusalCase kRefusalCases[] = {
    {"FileInUseCannotBeQueued", "del_file",
     [](World &w) {
         WriteFile(w.folder / "held.dll", "x");
         w.held.reset(new restartqueue::CHeldOpen(w.folder / "held.dll"));
         return Request(w.folder / "held.dll", "");
     },
     [](SystemCalls &calls) {
         // A file in use has two ways into the restart queue, and both must be refused. With one
         // left open the item could still be queued and would end as kOutcomeAtRestart.
         calls.moveFileEx = RefuseMove;
         calls.addWininitDelete = RefuseWininit;
     }},
    {"KeyDeletionRefused", "del_regkey", [](World &w) { return Request(w.keyPath); },
     [](SystemCalls &calls) { calls.shDeleteKey = RefuseKey; }},
    {"ValueDeletionRefused", "del_regvalue",
     [](World &w) {
         w.key.SetString("Tray", "tray.exe");
         return Request(w.keyPath, "Tray");
     },
     [](SystemCalls &calls) { calls.regDeleteValue = RefuseValue; }},
};

class ItemFailures : public testing::TestWithParam<RefusalCase> {};

TEST_P(ItemFailures, WhatIsThereAndCannotGoFailsWithTheSystemsError)
{
    World world;
    OperationRequest request = GetParam().make(world);
    CUninstallOperations operations;
    // Must come before ExecuteOperation, which makes the calls being replaced. The world is
    // already built by then, with the real ones.
    GetParam().refuse(operations.systemCalls);
    CWatcher watcher(operations);
    operations.ExecuteOperation(GetParam().opCode, request);
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeFailed);
    // For the held file this is the error of the failed queueing, not the sharing violation that
    // came first: the last obstacle decides.
    EXPECT_EQ(watcher.items[0].decisive.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Nothing was queued, so a restart would not help and must not be asked for.
    EXPECT_FALSE(watcher.items[0].restartNeeded);
}

INSTANTIATE_TEST_SUITE_P(Items, ItemFailures, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

// A copy of the sleeping helper under a name of the test's own, stopped at the end whatever
// the test did to it.
class CSleeper {
public:
    // The unique name matters because kill_process goes by name: a shared one could stop a process
    // of another test. The name is declared before the path and so is ready when the path is built
    // from it.
    explicit CSleeper(const ScratchFolder &folder)
        : name_(UniqueName("CvSleeper") + ".exe"), path_(folder / name_)
    {
        // The result is not looked at here. If the copy fails the process does not start,
        // Running() is false, and the ASSERT at the head of each test stops it.
        CopyFileA((testsupport::TestBinFolder() + "\\SleepyProcess.exe").c_str(), path_.c_str(),
                  FALSE);
        std::string ready = UniqueName("SleeperReady");
        // The event exists before the helper starts, and the helper gets its name as an argument,
        // so the signal cannot come before there is something to receive it.
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
        PROCESS_INFORMATION process = {};
        if (testsupport::StartProcess("\"" + path_ + "\" " + ready, process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            id_ = process.dwProcessId;
            // Waits for whichever comes first, the signal or the end of the process. A helper that
            // dies at once therefore does not cost the full ten seconds.
            HANDLE both[] = {event, process_};
            WaitForMultipleObjects(2, both, FALSE, 10000);
        }
        CloseHandle(event);
    }
    ~CSleeper()
    {
        if (process_ == nullptr)
            return;
        // The process may have been stopped by the test already; the call then just fails. The
        // wait matters more: termination is not immediate, and Windows does not delete the file of
        // a running program, so the scratch folder could not be cleaned up.
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
    CSleeper(const CSleeper &) = delete;
    CSleeper &operator=(const CSleeper &) = delete;
    // A wait of zero only asks: WAIT_TIMEOUT means the process has not ended. A null handle gives
    // WAIT_FAILED, so a helper that did not start counts as not running.
    bool Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    const std::string &Name() const { return name_; }
    DWORD Id() const { return id_; }

private:
    std::string name_;
    std::string path_;
    // Owned, and null when the start failed; the destructor relies on that.
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

BOOL WINAPI RefuseTermination(HANDLE, UINT)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST(ItemReport, AStoppedProcessIsAnEventAndItsItemIsCarriedOut)
{
    ScratchFolder folder("item-report");
    CSleeper sleeper(folder);
    ASSERT_TRUE(sleeper.Running());
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation("kill_process", Request(sleeper.Name()));
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeCarriedOut);
    EXPECT_EQ(watcher.items[0].target, sleeper.Name());
    // The request has no keyword that could be reported first, so the stop must be the very first
    // event, ahead of the item's own report.
    EXPECT_EQ(watcher.events.front(),
              "stopped " + sleeper.Name() + " " + std::to_string(sleeper.Id()));
}

TEST(ItemReport, AProcessFoundAndNotStoppedFails)
{
    ScratchFolder folder("item-report");
    CSleeper sleeper(folder);
    ASSERT_TRUE(sleeper.Running());
    CUninstallOperations operations;
    // Only the termination is replaced. The process is still found by the real calls, which
    // separates "found but not stopped" from the ProcessNotRunning case.
    operations.systemCalls.terminateProcess = RefuseTermination;
    CWatcher watcher(operations);
    operations.ExecuteOperation("kill_process", Request(sleeper.Name()));
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeFailed);
    EXPECT_EQ(watcher.items[0].decisive.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Shows that the replaced call was the one used: with another way to stop the process the
    // sleeper would be gone.
    EXPECT_TRUE(sleeper.Running());
}

struct ToolCase {
    const char *name;
    const char *wait;
    // How long the probe stays alive, against waitMs, how long the operation is willing to wait.
    // With 3000 against 100 the wait runs out first and gives kToolStillRunning.
    DWORD lingerMs;
    DWORD waitMs;
    ToolWait expected;
};

TEST(ItemReport, AToolStartedIsAnEventAndItsEndIsTold)
{
    const ToolCase cases[] = {
        {"waited for", "yes", 0, 60000, kToolEnded},
        {"waited for too briefly", "YES", 3000, 100, kToolStillRunning},
        {"not waited for", "no", 0, 60000, kToolNotWaitedFor},
    };
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("item-report");
        // The probe's record; the loop at the end of the case looks for this name with ".done"
        // added. It tries 300 times at 20 ms, so up to 6 seconds, which covers the longest linger
        // of 3 seconds.
        std::string record = folder / "probe.txt";
        // The tool inherits the environment of this process, so both variables have to be set
        // before it is started.
        testsupport::ScopedVariable recordVariable("EXEC_TOOL_PROBE_RECORD", record.c_str());
        testsupport::ScopedVariable linger("EXEC_TOOL_PROBE_SLEEP_MS",
                                           std::to_string(c.lingerMs).c_str());
        CUninstallOperations operations;
        operations.toolWaitMilliseconds = c.waitMs;
        CWatcher watcher(operations);
        std::string program = testsupport::TestBinFolder() + "\\ExecToolProbe.exe";
        operations.ExecuteOperation("exec_tool", Request(program, "/quiet", c.wait));
        ASSERT_EQ(watcher.items.size(), 1u);
        const ItemReport &report = watcher.items[0];
        // The program is put in quotes and the arguments follow as they are. This whole text is
        // the item's target and also appears in each of its events.
        std::string command = "\"" + program + "\" /quiet";
        EXPECT_EQ(report.target, command);
        EXPECT_EQ(report.outcome, kOutcomeCarriedOut);
        EXPECT_EQ(report.toolWait, c.expected);
        // An exit code of 0 says something only with kToolEnded. It is also 0 when the tool was
        // still running or was not waited for.
        EXPECT_EQ(report.exitCode, 0u);
        EXPECT_NE(watcher.toolProcessId, 0u);
        std::vector<std::string> expected = {"started " + command, "entry " + command};
        // "ended" marks the end of the waiting, not of the process: it also comes with
        // kToolStillRunning. It is missing only when nobody waited.
        if (c.expected != kToolNotWaitedFor)
            expected.push_back("ended " + command + " " + std::to_string(c.expected) + " 0");
        expected.push_back("item " + command);
        EXPECT_EQ(watcher.events, expected);
        // Nothing is left running for the next case.
        for (int tries = 0; tries < 300 && !Exists(record + ".done"); ++tries)
            Sleep(20);
    }
}

TEST(ItemReport, ShortcutMatchesComeBeforeTheirRemoval)
{
    World world;
    std::string links = Shortcuts(world);
    // A second shortcut with another target, in the same folder. It must be passed over without
    // any event.
    testsupport::MakeShortcut(links + "\\Other.lnk", world.folder / "Other.exe");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    // A bare file name in lower case matches the full path stored in the shortcut, so neither the
    // folder nor the case has to agree.
    operations.ExecuteOperation("del_shortcut", Request(links, "product.exe"));
    std::vector<std::string> expected = {
        "shortcut " + links + "\\Product.lnk to " + world.folder / "Product.exe",
        "about to remove " + links + "\\Product.lnk",
        "entry " + links + "\\Product.lnk",
        "item " + links,
    };
    EXPECT_EQ(watcher.events, expected);
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].removedFiles, 1u);
    EXPECT_TRUE(Exists(links + "\\Other.lnk"));
}

// The shortcut primitive says what its path was once it has looked; a path refused by its form
// alone was never looked at, and any other item says nothing of shortcuts.
TEST(ItemReport, AShortcutItemSaysWhetherItSearchedAFolderOrRemovedOneFile)
{
    // Only the form is checked, not the outcome: several of these items are refused or find
    // nothing, and the form must be right for them too.
    const struct {
        const char *what;
        const char *opCode;
        std::function<OperationRequest(World &)> make;
        ShortcutForm form;
    } cases[] = {
        {"a folder searched", "del_shortcut",
         [](World &w) { return Request(Shortcuts(w), "product.exe"); }, kShortcutSearch},
        {"a folder refused for a target naming no file", "del_shortcut",
         [](World &w) { return Request(Shortcuts(w), ".exe"); }, kShortcutSearch},
        {"one shortcut file", "del_shortcut",
         [](World &w) { return Request(Shortcuts(w) + "\\Product.lnk", "other.exe"); },
         kShortcutFile},
        {"a marked shortcut file, queued by another path",
         "del_shortcut",
         [](World &w) { return Request(Shortcuts(w) + "\\#####Product.lnk", "other.exe"); },
         kShortcutFile},
        {"a missing file", "del_shortcut",
         [](World &w) { return Request(w.folder / "Absent.lnk", "product.exe"); },
         kShortcutFile},
        {"a relative path", "del_shortcut",
         [](World &) { return Request("Links", "product.exe"); }, kShortcutFormUnsaid},
        {"a file item", "del_file",
         [](World &w) { return Request(Shortcuts(w) + "\\Product.lnk", ""); },
         kShortcutFormUnsaid},
    };
    // Each case gets a world of its own, since an item may remove the very shortcut the next one
    // needs.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        CUninstallOperations operations;
        CWatcher watcher(operations);
        OperationRequest request = c.make(world);
        operations.ExecuteOperation(c.opCode, request);
        ASSERT_EQ(watcher.items.size(), 1u);
        EXPECT_EQ(c.form, watcher.items[0].shortcutForm);
    }
}

TEST(ItemReport, TheMomentBeforeEachRemovalStillSeesItsTarget)
{
    World world;
    std::string top = Tree(world);
    world.key.SetString("Tray", "tray.exe");
    // Declared after the world, so it is cleaned up before its parent key. The item below removes
    // it by its full path while the parent stays.
    testsupport::ScratchKey child(HKEY_CURRENT_USER, world.key.SubKey() + "\\Child");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation("del_folder", Request(top, ""));
    operations.ExecuteOperation("del_regvalue", Request(world.keyPath, "Tray"));
    operations.ExecuteOperation("del_regkey", Request(world.keyPath + "\\Child"));

    std::vector<std::string> announced;
    // Values share the path of their key, so the name is added to tell them apart, as in the key
    // path followed by " Tray". Files, folders and keys have no name.
    for (const RemovalTarget &target : watcher.removals)
        announced.push_back(target.path + (target.name.empty() ? "" : " " + target.name));
    // Depth first: a folder's files, then its subfolders with their content, then the folder
    // itself. It could not be otherwise, because a folder must be empty before it can be removed.
    std::vector<std::string> expected = {
        top + "\\a.dat", top + "\\Sub\\b.dat", top + "\\Sub", top,
        world.keyPath + " Tray", world.keyPath + "\\Child",
    };
    EXPECT_EQ(announced, expected);
    // Together with the checks that everything is gone afterwards, this places the event between
    // the last moment the target existed and its removal.
    EXPECT_EQ(watcher.thereBefore, std::vector<bool>(expected.size(), true));
    EXPECT_FALSE(Exists(top));
    EXPECT_FALSE(testsupport::ValueExists(HKEY_CURRENT_USER, world.key.SubKey(), "Tray"));
    EXPECT_FALSE(testsupport::KeyExists(HKEY_CURRENT_USER, world.key.SubKey() + "\\Child"));
}

TEST(ItemReport, WinIniEntriesArePresentOnesOnly)
{
    ScratchFolder windows("item-report-windows");
    // The Windows folder the keyword gives, on both families, for this process only.
    testsupport::ScopedVariable systemRoot("SYSTEMROOT", windows.Path().c_str());
    testsupport::ScopedVariable windir("WINDIR", windows.Path().c_str());
    std::string ini = windows / "win.ini";
    WriteFile(ini, "[Internal]\r\nNetwork=lan\r\n");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.CleanWinIni();
    // The file holds one entry and one item is expected. Anything looked for and not found must
    // stay silent, unlike an item of a list, which reports kOutcomeNotFound.
    ASSERT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(watcher.items[0].kind, kTargetIniEntry);
    EXPECT_EQ(watcher.items[0].target, ini);
    // An INI entry has no path of its own, so the file is the target and the section and entry are
    // joined into the name.
    EXPECT_EQ(watcher.items[0].name, "[Internal] Network");
    EXPECT_EQ(watcher.items[0].outcome, kOutcomeRemoved);
    // Empty because CleanWinIni was called directly, without an operation code from any item.
    EXPECT_EQ(watcher.items[0].opCode, "");
    EXPECT_EQ(testsupport::ReadFile(ini).find("Network"), std::string::npos);
}

// The same items on two identical worlds, watched and not: the diagnostic log is for people
// and must read the same either way.
TEST(ItemReport, TheTraceReadsTheSameWhetherWatchedOrNot)
{
    std::vector<std::vector<std::string>> traces;
    for (int watched = 0; watched < 2; ++watched) {
        ScratchFolder folder("item-report-trace");
        std::string top = folder / "Tree";
        MakeFolder(top);
        WriteFile(top + "\\a.dat", "a");
        WriteFile(folder / "b.dll", "b");
        // Built from the process id and not from UniqueName, so both rounds use the same key and
        // their trace lines can be compared as they are.
        std::string subKey = "Software\\ItemReportTrace" + std::to_string(GetCurrentProcessId());
        testsupport::ScratchKey key(HKEY_CURRENT_USER, subKey);
        key.SetString("Tray", "x");
        CUninstallOperations operations;
        operations.appPath = folder.Path();
        // Null in the first round, which leaves the operations without an observer.
        std::unique_ptr<CWatcher> watcher(watched ? new CWatcher(operations) : nullptr);
        testsupport::TraceCapture trace;
        operations.ExecuteOperation("del_folder", Request("Tree", "app_path"));
        operations.ExecuteOperation("del_file", Request("b.dll", "app_path"));
        operations.ExecuteOperation("del_file", Request("c.dll", "no_such_folder"));
        operations.ExecuteOperation("del_regvalue", Request("HKCU\\" + subKey, "Tray"));
        operations.ExecuteOperation("del_regkey", Request("HKCU\\" + subKey));
        operations.ExecuteOperation("kill_process", Request(UniqueName("Absent") + ".exe"));
        std::vector<std::string> lines;
        for (std::string line : trace.Lines()) {
            // The scratch folder may differ between the rounds, so its path becomes "<folder>"
            // before the comparison. Only the first occurrence in a line is replaced.
            size_t at = line.find(folder.Path());
            if (at != std::string::npos)
                line.replace(at, folder.Path().size(), "<folder>");
            // The process name is made afresh in each round. Everything from "Absent" to the end
            // of the line is dropped, because the unique part follows it.
            at = line.find("Absent");
            if (at != std::string::npos)
                line.erase(at);
            lines.push_back(line);
        }
        traces.push_back(lines);
        if (watched) {
            // Six operations give six reports, including the unknown keyword and the process that
            // does not run.
            EXPECT_EQ(watcher->items.size(), 6u);
        }
    }
    // Two empty traces would be equal as well. Asking for more lines than there are items makes
    // sure the comparison has something to compare.
    EXPECT_GT(traces[0].size(), 6u);
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(ItemReport, AnObserverRemovedHearsNothingMore)
{
    World world;
    WriteFile(world.folder / "a.dll", "x");
    WriteFile(world.folder / "b.dll", "x");
    CUninstallOperations operations;
    CWatcher watcher(operations);
    operations.ExecuteOperation("del_file", Request(world.folder / "a.dll", ""));
    operations.RemoveObserver(&watcher);
    operations.ExecuteOperation("del_file", Request(world.folder / "b.dll", ""));
    EXPECT_EQ(watcher.items.size(), 1u);
    // Proves that the second item really ran, so the count of one above means silence and not an
    // operation that did nothing.
    EXPECT_FALSE(Exists(world.folder / "b.dll"));
}

TEST(ItemReport, TheWalkerNamesTheSectionOfEachItem)
{
    enginetest::CRecordingEngine recording;
    ScratchFolder folder("item-report");
    WriteFile(folder / "a.dll", "x");
    // Listens to the operations inside the engine, so the engine must be declared first and
    // outlive the watcher.
    CWatcher watcher(recording.engine.operations);
    // b.dll is not created, because an item that finds nothing must name its section too. Its
    // del_file stands under special_folders, which shows that the section is taken from the list
    // and not derived from the operation.
    std::string sections =
        testsupport::Section("special_files", "del_file",
                            "<f name=\"" + folder / "a.dll" + "\" path=\"\"/>") +
        testsupport::Section("special_folders", "del_file",
                            "<d name=\"" + folder / "b.dll" + "\" path=\"\"/>");
    ASSERT_TRUE(recording.Load("<?xml version=\"1.0\"?><p><version_list><v1>One</v1>"
                               "</version_list><v1/><uninstall_information><v1><" +
                               testsupport::OwnBranch() + ">" + sections + "</" +
                               testsupport::OwnBranch() + "></v1></uninstall_information></p>"));
    recording.RunAndUnload();
    std::vector<std::string> seen;
    // Reports without a section do not come from a section's list and are left out, so other work
    // done in the same run cannot disturb the comparison.
    for (const ItemReport &report : watcher.items)
        if (!report.section.empty())
            seen.push_back(report.section + " " + report.opCode + " " + report.target);
    std::vector<std::string> expected = {
        "special_files del_file " + folder / "a.dll",
        "special_folders del_file " + folder / "b.dll",
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
