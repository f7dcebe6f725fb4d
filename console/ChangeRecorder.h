// The recording table of system-changing calls: it answers each call as the system would for
// a run, notes what the call would have changed, and changes nothing.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UninstallOperations.h"

class CLogFollower;

enum ChangeKind {
    kChangeDeleteFile,
    kChangeDeleteShortcut,
    kChangeDeleteLink,
    kChangeRemoveFolder,
    kChangeAtRestart,
    kChangeDeleteKey,
    kChangeDeleteValue,
    kChangeStopProcess,
    kChangeStartTool,
    kChangeToolMissing,
    kChangeWinIniEntry,
    kChangeKeywordUnresolved,
};

struct RecordedChange {
    ChangeKind kind;
    // The file, folder or key; the command line of a tool; the win.ini file.
    std::string path;
    // The shortcut's target, the value's name, "[section] key = value", a launch error.
    std::string detail;
    // A restart-time entry that names a folder.
    bool isFolder;
    // The path in the form used to tell whether one path lies inside another.
    std::string comparable;
};

// While it lives, the operations object's table records instead of changing anything. The
// diagnostic log must be switched on into logPath: the dispatcher's log lines tell which
// process and which registry key a handle-only call is about.
class CChangeRecorder {
public:
    CChangeRecorder(CUninstallOperations &operations, const std::string &logPath);
    ~CChangeRecorder();
    CChangeRecorder(const CChangeRecorder &) = delete;
    CChangeRecorder &operator=(const CChangeRecorder &) = delete;

    // What was recorded since the last call, in the order the calls came.
    std::vector<RecordedChange> TakeChanges();

    // The table entries; public for the table, not for callers.
    BOOL DeleteFileCall(LPCSTR path);
    BOOL RemoveDirectoryCall(LPCSTR path);
    BOOL SetFileAttributesCall(LPCSTR path);
    BOOL MoveFileExCall(LPCSTR from, LPCSTR to, DWORD flags);
    DWORD AddWininitDeleteCall(const char *path);
    DWORD DeleteKeyCall(HKEY root, LPCSTR subKey);
    LONG DeleteValueCall(HKEY key, LPCSTR valueName);
    BOOL TerminateProcessCall();
    BOOL CreateProcessCall(LPSTR commandLine, LPPROCESS_INFORMATION processInfo);
    BOOL WriteProfileStringCall(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

private:
    void ReadLog();
    void NameValueKey(const std::string &message);
    void Add(ChangeKind kind, const std::string &path, const std::string &detail,
             bool isFolder, const std::string &comparable);
    bool IsRemoved(const std::string &comparable) const;
    // The path's attributes; INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND once the path or
    // a folder above it was recorded removed.
    DWORD AttributesUnlessRemoved(LPCSTR path, const std::string &comparable) const;
    // A file or folder queued for removal at the next start.
    void AddAtRestart(const char *path);
    // 0 when nothing holds the file or folder against its deletion, else the Win32 error.
    DWORD DeletionBlocked(const std::string &path, bool folder) const;
    // 0 unless the file is loaded by a running process that the run does not stop first.
    DWORD LoadedByRunningProgram(const std::string &path, const std::string &comparable,
                                 DWORD attributes) const;

    CUninstallOperations &operations_;
    std::unique_ptr<CLogFollower> log_;
    std::vector<RecordedChange> changes_;
    std::set<std::string> removed_;
    std::set<std::string> removedValues_;
    // From the log: the process the dispatcher is stopping, and whether a shortcut search runs.
    std::string killTarget_;
    // Upper-case names of the processes the run stops before it deletes anything.
    std::set<std::string> stoppedNames_;
    bool inShortcutSearch_;
    // Value deletions waiting for the dispatcher's line that names their key.
    std::vector<size_t> valuesWithoutKey_;
};
