// The handlers of the op codes: each reads its item's fields by their meaning and hands them to
// the primitive that carries the item out.
#include "OperationHandlers.h"

#include <cstring>
#include <memory>
#include <vector>

#include "AdministratorRights.h"
#include "DebugTrace.h"
#include "NativeFolders.h"
#include "OwnedHandles.h"
#include "PathErrors.h"
#include "PathGuard.h"
#include "ProfileFolders.h"
#include "ToolTrust.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// The name alone, or the name below the folder its keyword stands for. A keyword that cannot
// be resolved is logged and reported here and its code returned, so the caller removes nothing.
int ResolvePath(CUninstallOperations &operations, TargetKind kind, const std::string &name,
                const std::string &keyword, std::string &path, bool *redirectionOff = nullptr)
{
    if (keyword.empty()) {
        path = name;
        return kResultDone;
    }
    std::string folder;
    int result = operations.GetSpecialFolder(keyword.c_str(), folder, redirectionOff);
    operations.reporting.KeywordResolved(keyword, result, folder);
    if (result != kResultDone) {
        DebugTrace("Error getting special folder:%s", keyword.c_str());
        if (operations.reporting.Watched()) {
            EntryReport entry;
            entry.kind = kind;
            entry.path = name;
            entry.reason = "folder keyword " + keyword + " stands for no folder here";
            operations.reporting.Entry(entry);
        }
        return result;
    }
    // A user's own folder only where it is that user's.
    PathRefusal foreign = PerUserFolderRefusal(operations, keyword, folder);
    if (foreign.Refused()) {
        DebugTrace("Refusing to use %s for %s: %s", folder.c_str(), keyword.c_str(),
                   foreign.Text().c_str());
        ReportRefusal(operations.reporting, kind, JoinPath(folder, name), foreign);
        return kResultProtectedFolder;
    }
    // An installation folder that is or holds a protected folder (a registry value naming a
    // profile, say) gives every item below it nothing to remove.
    if (FindFolderKeyword(keyword)->source == kFromAppPath) {
        PathRefusal refusal = operations.AppPathRefusal();
        if (refusal.Refused()) {
            DebugTrace("Refusing to use the installation folder %s: %s", folder.c_str(),
                       refusal.Text().c_str());
            refusal.reason = "the installation folder " + folder + ": " + refusal.reason;
            ReportRefusal(operations.reporting, kind, JoinPath(folder, name), refusal);
            return kResultProtectedFolder;
        }
    }
    path = JoinPath(folder, name);
    return kResultDone;
}

// ASCII only: the flag is a script keyword, and a locale must not change what "yes" means.
bool EqualsIgnoringCase(const std::string &text, const char *word)
{
    size_t length = strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// A folder or key item marked if_empty="yes".
bool OnlyIfEmpty(const OperationRequest &request)
{
    return EqualsIgnoringCase(request.*kIfEmpty, "yes");
}

// The native System32 of the oldest 64-bit Windows, for the one file or folder item that names
// it: this thread's redirection is off while the item runs, and on again for the next.
class CNativeFolderItem {
public:
    explicit CNativeFolderItem(bool needed)
    {
        if (!needed)
            return;
        // While the redirection is off every library loads from the native folder, where a
        // 32-bit one is not: what the item may need is loaded before.
        PreloadShellFolderLibrary();
        redirection_.reset(new CFileRedirectionOff());
        DebugTrace(redirection_->Active() ? "File system redirection off for this item"
                                          : "File system redirection could not be turned off");
    }

private:
    std::unique_ptr<CFileRedirectionOff> redirection_;
};

// The removal of a file or folder item, given the path below its keyword's folder (named in the
// report as it becomes known) while the redirection is as that folder needs it.
template <typename Removal>
int RemoveAtItemPath(CUninstallOperations &operations, const OperationKind &kind,
                     const OperationRequest &request, Removal removal)
{
    operations.reporting.SetTarget(kind.target, request.*kFileName);
    std::string path;
    bool redirectionOff = false;
    int resolved = ResolvePath(operations, kind.target, request.*kFileName,
                               request.*kFileKeyword, path, &redirectionOff);
    if (resolved != kResultDone)
        return resolved;
    operations.reporting.SetTarget(kind.target, path);
    CNativeFolderItem native(redirectionOff);
    return removal(path.c_str());
}

}  // namespace

int DeleteKeyItem(CUninstallOperations &operations, const OperationKind &kind,
                  const OperationRequest &request)
{
    const std::string &keyPath = request.*kKeyPath;
    operations.reporting.SetTarget(kind.target, keyPath);
    RegistryView view = RegistryViewOf(request.*kView);
    if (OnlyIfEmpty(request)) {
        int result = operations.DelRegKeyIfEmpty(keyPath.c_str(), view);
        DebugTrace("DelRegKeyIfEmpty %s returned %d", keyPath.c_str(), result);
        return result;
    }
    int result = operations.DelRegKey(keyPath.c_str(), view);
    DebugTrace("DelRegKey %s returned %d", keyPath.c_str(), result);
    return result;
}

int DeleteValueItem(CUninstallOperations &operations, const OperationKind &kind,
                    const OperationRequest &request)
{
    const std::string &keyPath = request.*kKeyPath;
    operations.reporting.SetTarget(kind.target, keyPath, request.*kValueName);
    std::string valueName;
    int resolved = ResolvePath(operations, kind.target, request.*kValueName,
                               request.*kValueKeyword, valueName);
    if (resolved != kResultDone)
        return resolved;
    operations.reporting.SetTarget(kind.target, keyPath, valueName);
    RegistryView view = RegistryViewOf(request.*kView);
    bool gone = false;
    int result = operations.DelRegValue(keyPath.c_str(), valueName.c_str(), view, &gone);
    DebugTrace("DelRegValue %s %s returned %d", keyPath.c_str(), valueName.c_str(), result);
    if (!gone || !EqualsIgnoringCase(request.*kKeyIfEmpty, "yes"))
        return result;
    int keyResult = operations.DelRegKeyLeftEmpty(keyPath.c_str(), view, result);
    DebugTrace("DelRegKeyLeftEmpty %s returned %d", keyPath.c_str(), keyResult);
    return keyResult;
}

int DeleteFileItem(CUninstallOperations &operations, const OperationKind &kind,
                   const OperationRequest &request)
{
    return RemoveAtItemPath(operations, kind, request, [&operations](const char *path) {
        int result = operations.DelFile(path);
        DebugTrace("DelFile %s returned %d", path, result);
        return result;
    });
}

int DeleteFolderItem(CUninstallOperations &operations, const OperationKind &kind,
                     const OperationRequest &request)
{
    bool ifEmpty = OnlyIfEmpty(request);
    return RemoveAtItemPath(operations, kind, request, [&operations, ifEmpty](const char *path) {
        int result = ifEmpty ? operations.DelDirIfEmpty(path) : operations.DelDir(path);
        DebugTrace(ifEmpty ? "DelDirIfEmpty %s returned %d" : "DelDir %s returned %d", path,
                   result);
        return result;
    });
}

int DeleteShortcutItem(CUninstallOperations &operations, const OperationKind &kind,
                       const OperationRequest &request)
{
    CItemReporting &reporting = operations.reporting;
    reporting.SetTarget(kind.target, request.*kShortcutName, request.*kTargetName);
    std::string path;
    int resolved = ResolvePath(operations, kind.target, request.*kShortcutName,
                               request.*kShortcutKeyword, path);
    if (resolved != kResultDone)
        return resolved;
    reporting.SetTarget(kind.target, path, request.*kTargetName);
    std::string target;
    resolved = ResolvePath(operations, kind.target, request.*kTargetName,
                           request.*kTargetKeyword, target);
    if (resolved != kResultDone)
        return resolved;
    reporting.SetTarget(kind.target, path, target);
    // A target built below a keyword's folder is a whole path; a bare one is only its end.
    int exact = (request.*kTargetKeyword).empty() ? 0 : 1;
    int result = operations.DelShortcut(path.c_str(), target.c_str(), exact);
    DebugTrace("DelShortcut %s %s %d returned %d", path.c_str(), target.c_str(), exact, result);
    return result;
}

int KillProcessItem(CUninstallOperations &operations, const OperationKind &kind,
                    const OperationRequest &request)
{
    const std::string &name = request.*kProcessName;
    operations.reporting.SetTarget(kind.target, name);
    DebugTrace("Calling kill process for %s", name.c_str());
    operations.KillProcess(name.c_str());
    // Whether the program was running or not, the phase goes on the same way.
    return kResultDone;
}

// Started, and waited for when the item says so.
int ExecToolItem(CUninstallOperations &operations, const OperationKind &kind,
                 const OperationRequest &request)
{
    const std::string &program = request.*kToolPath;
    std::string command = "\"" + program + "\" " + request.*kCommandLine;
    operations.reporting.SetTarget(kind.target, command);
    PathRefusal refusal = ToolRefusal(operations.toolsFolder, program);
    if (refusal.Refused()) {
        DebugTrace("Refusing to start %s: %s", program.c_str(), refusal.Text().c_str());
        ReportRefusal(operations.reporting, kind.target, command, refusal);
        return kResultToolRefused;
    }
    COwnedHandle pinned;
    refusal = PlantedToolRefusal(program, request.*kToolDigest, HasAdministratorRights(), pinned);
    if (refusal.Refused()) {
        DebugTrace("Refusing to start %s: %s", program.c_str(), refusal.Text().c_str());
        ReportRefusal(operations.reporting, kind.target, command, refusal);
        return kResultToolRefused;
    }
    // The call may write into its command line, so it gets a buffer of its own.
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    memset(&started, 0, sizeof started);
    if (!operations.systemCalls.createProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                              0, nullptr, nullptr, &startup, &started)) {
        DWORD error = GetLastError();
        DebugTrace("CreateProcess(%s) Failed with %#x", command.c_str(),
                   static_cast<unsigned>(error));
        // A tool that is not there is an optional step this machine lacks, not a failure.
        operations.reporting.Entry(kind.target, command,
                                   IsMissingOrInvalidPath(error) ? kOutcomeNotFound
                                                                 : kOutcomeFailed,
                                   error);
        return static_cast<int>(error);
    }
    COwnedHandle process(started.hProcess);
    COwnedHandle thread(started.hThread);
    DebugTrace("CreateProcess(%s) Succedeed", command.c_str());
    operations.reporting.ToolStarted(command, started.dwProcessId);
    // A preview's recording launch starts nothing and hands back no handles.
    if (process.Valid() && EqualsIgnoringCase(request.*kWaitFlag, "yes")) {
        DWORD waited = WaitForSingleObject(process.Get(), operations.toolWaitMilliseconds);
        if (operations.reporting.Watched()) {
            DWORD exitCode = 0;
            bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.Get(), &exitCode);
            operations.reporting.ToolEnded(command, ended ? kToolEnded : kToolStillRunning,
                                           exitCode);
        }
    }
    return kResultDone;
}
