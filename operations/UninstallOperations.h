// The object that carries out single removals for the engine: one request at a time.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CanonicalPath.h"
#include "FolderKeywords.h"
#include "ItemObserver.h"
#include "ItemReporting.h"
#include "OperationRequest.h"
#include "OperationResults.h"
#include "PathGuard.h"
#include "QueuedForRestart.h"
#include "RegistryRoots.h"
#include "RegistryView.h"
#include "ShortcutTargets.h"
#include "SystemCalls.h"
#include "UserProfiles.h"

// 1 for the 9x family, 2 for the NT family, 1008 when the version cannot be read.
int GetPlatformId();

// Where an installation folder below Program Files is placed when the system cannot tell
// where Program Files is.
extern const char kFallbackProgramFiles[];

class CProtectedFolders;
class CProtectedKeys;
class CSystemFolders;

// The folder, a backslash unless the folder already ends with one, then the name.
std::string JoinPath(const std::string &folder, const std::string &name);

class CUninstallOperations {
public:
    CUninstallOperations();

    // The dispatcher: the op code names the primitive, the request holds its arguments.
    int ExecuteOperation(const char *opCode, const OperationRequest &request);

    // Files and restart-time removal.
    int DelFile(const char *path);
    // error, when given, receives the system's answer to a refusal.
    int ScheduleRemovalAtRestart(const char *path, DWORD *error = nullptr);
    DWORD AddWininitDelete(const char *path);

    // Folders.
    int DelDir(const char *path);
    int DelEmptyDir(const char *path);
    // The folder only when it holds nothing, or nothing but what this run queued for the
    // restart (then it is queued after it); else it is kept, with 1030.
    int DelDirIfEmpty(const char *path);
    // What keeps a folder DelDirIfEmpty kept, as it is now, in the words of its kept entry;
    // empty when nothing but what waits for the restart is left, or it cannot be listed.
    std::string FolderHeldNow(const std::string &path);

    // Registry.
    int ParseRegistryPath(const char *keyPath, HKEY &root, std::string &subKey);
    int DelRegKey(const char *keyPath, RegistryView view = kRegistryView32);
    // The key only when it has neither subkeys nor values; else it is kept, with 1031.
    int DelRegKeyIfEmpty(const char *keyPath, RegistryView view = kRegistryView32);
    // What keeps such a key now, as FolderHeldNow says it for a folder.
    std::string KeyHeldNow(const std::string &keyPath, RegistryView view);
    // gone, when given, is set once the value is not there any more: removed, or not found.
    int DelRegValue(const char *keyPath, const char *valueName,
                    RegistryView view = kRegistryView32, bool *gone = nullptr);
    // The key of a value just gone, when it holds nothing now and the key rules let an empty key
    // go; else it is kept, with 1031, and why. A key not there is left unsaid: the value's own
    // report, with valueResult, says all there is. Inside an item the key is reported as a
    // target of its own, after the value.
    int DelRegKeyLeftEmpty(const char *keyPath, RegistryView view, int valueResult);
    // The access bits that open, create and delete keys in the view: KEY_WOW64_64KEY for the
    // 64-bit view under WOW64, else none (where Windows has one view, the log says so once).
    REGSAM ViewAccess(RegistryView view);

    // Folder keywords (program_files, windows_folder, app_path, ...). needsRedirectionOff, when
    // given, tells whether the folder is reached only with the file system redirection of a
    // 32-bit process turned off (the native System32 on the oldest 64-bit Windows).
    int GetSpecialFolder(const char *keyword, std::string &path,
                         bool *needsRedirectionOff = nullptr);

    // Shortcuts: a single .lnk file, or every .lnk below a folder whose target matches.
    int DelShortcut(const char *path, const char *target, int exact);
    HRESULT GetShortcutTarget(const char *shortcutPath, char target[MAX_PATH]);

    // Processes: 1 when a process with that module name was stopped, else 0.
    int KillProcess(const char *moduleName);

    // Installation folder.
    std::string ReadRegistryString(const char *keyPath, const char *valueName,
                                   RegistryView view = kRegistryView32);
    void SetAppPath(const char *folder, int belowProgramFiles);

    // Deletes the two "Internal" keys of win.ini that the product leaves behind.
    void CleanWinIni();

    // Those told what became of each item; nobody unless added (the dialog adds nobody). The
    // observer must outlive the operations it watches, or be removed first.
    void AddObserver(IItemObserver *observer) { reporting.AddObserver(observer); }
    void RemoveObserver(IItemObserver *observer) { reporting.RemoveObserver(observer); }
    // The primitives' side of the report.
    CItemReporting reporting;

    // The user whose items act while it is set: HKCU names that user's hive, and the desktop and
    // start menu keywords that user's folders. Null for the account the program runs as.
    const UserProfile *userProfile;

    // What no removal may take: looked up on first use and kept until the next run starts,
    // as the machine may have changed in between but not during one run.
    void StartRun();
    const CProtectedFolders &ProtectedFolders();
    const CProtectedKeys &ProtectedKeys();
    const CSystemFolders &SystemFolders();
    // The protected folders of the other user the item under way acts for (that user's
    // desktop, start menu and application data), made once per run for each user: null for
    // the running account.
    const CProtectedFolders *UserProtectedFolders();
    // Why app_path items may not use the installation folder, empty when they may; asked once
    // for each folder a run uses, not for each item.
    const PathRefusal &AppPathRefusal();
    // What the folder rules read of this run, the sets still looked up only when first asked.
    FolderRules FolderRuleInputs();

    std::string appPath;
    int platformId;
    int restartNeeded;
    // Set once the log said that a 64-bit view item meets a Windows of one view.
    bool singleViewLogged;
    // What changes the system; replaced only by a preview or by a test that needs a refusal.
    SystemCalls systemCalls;
    // The shortcut files read so far, so that a run reads each once.
    CShortcutTargets shortcutTargets;
    // What this run queued for the restart.
    CQueuedForRestart queuedForRestart;

    // How long an exec_tool item marked "yes" is waited for, in milliseconds.
    static const DWORD kToolWaitMilliseconds = 60000;
    DWORD toolWaitMilliseconds;
    // The folder exec_tool programs are named in and must not leave (ending with "\"); empty
    // for a caller that names whole program paths itself.
    std::string toolsFolder;

private:
    std::shared_ptr<const CProtectedFolders> protectedFolders_;
    std::shared_ptr<const CProtectedKeys> protectedKeys_;
    std::shared_ptr<const CSystemFolders> systemFolders_;
    // By the user's folders, as a run for every user meets each user's items again and again.
    std::map<std::string, std::shared_ptr<const CProtectedFolders>> userProtectedFolders_;
    // The long forms of the folders the rules judged this run, kept for the run as the
    // protected set is: a walk judges every folder of a tree below the same parents.
    CLongForms longForms_;
    bool appPathChecked_ = false;
    std::string checkedAppPath_;
    PathRefusal appPathRefusal_;
};
