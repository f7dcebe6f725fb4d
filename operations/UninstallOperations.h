// The object that carries out single removals for the engine: one request at a time.
#pragma once

#include <windows.h>

#include <string>

#include "ItemObserver.h"
#include "ItemReporting.h"
#include "OperationRequest.h"
#include "OperationResults.h"
#include "ShortcutTargets.h"
#include "SystemCalls.h"

// 1 for the 9x family, 2 for the NT family, 1008 when the version cannot be read.
int GetPlatformId();

// Where an installation folder below Program Files is placed when the system cannot tell
// where Program Files is.
extern const char kFallbackProgramFiles[];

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

    // Registry.
    int ParseRegistryPath(const char *keyPath, HKEY &root, std::string &subKey);
    int DelRegKey(const char *keyPath);
    int DelRegValue(const char *keyPath, const char *valueName);

    // Folder keywords (program_files, windows_folder, app_path, ...).
    int GetSpecialFolder(const char *keyword, std::string &path);

    // Shortcuts: a single .lnk file, or every .lnk below a folder whose target matches.
    int DelShortcut(const char *path, const char *target, int exact);
    HRESULT GetShortcutTarget(const char *shortcutPath, char target[MAX_PATH]);

    // Processes: 1 when a process with that module name was stopped, else 0.
    int KillProcess(const char *moduleName);

    // Installation folder.
    std::string ReadRegistryString(const char *keyPath, const char *valueName);
    void SetAppPath(const char *folder, int belowProgramFiles);

    // Deletes the two "Internal" keys of win.ini that the product leaves behind.
    void CleanWinIni();

    // Those told what became of each item; nobody unless added (the dialog adds nobody). The
    // observer must outlive the operations it watches, or be removed first.
    void AddObserver(IItemObserver *observer) { reporting.AddObserver(observer); }
    void RemoveObserver(IItemObserver *observer) { reporting.RemoveObserver(observer); }
    // The primitives' side of the report.
    CItemReporting reporting;

    std::string appPath;
    int platformId;
    int restartNeeded;
    // What changes the system; replaced only by a preview or by a test that needs a refusal.
    SystemCalls systemCalls;
    // The shortcut files read so far, so that a run reads each once.
    CShortcutTargets shortcutTargets;

    // How long an exec_tool item marked "yes" is waited for, in milliseconds.
    static const DWORD kToolWaitMilliseconds = 60000;
    DWORD toolWaitMilliseconds;
};
