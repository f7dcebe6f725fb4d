// What the removal tests need to see restart-time removal to its end: the NT queue, the
// wininit.ini of the 9x family, a session restart, and a file held open by someone else.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace restartqueue {

// The paths the NT family's delayed-delete list holds for deletion, in order, without "\??\".
std::vector<std::string> PendingDeletes();

// C:\windows\wininit.ini (the prefix's Windows folder).
std::string WininitPath();

// The "NUL=" entries of wininit.ini, in order, without the "NUL=".
std::vector<std::string> WininitDeletes();

// The paths queued for the restart on the running platform family, in order.
std::vector<std::string> QueuedDeletes();

// The 8.3 form the system gives, or the path when it has none.
std::string ShortPath(const std::string &path);

// Runs "wineboot.exe -r" and waits for it: the queued removals are carried out.
bool RestartSession();

// Saves wininit.ini and wininit.bak and puts them back, so a test edits the real file freely.
class CWininitBackup {
public:
    CWininitBackup();
    ~CWininitBackup();
    CWininitBackup(const CWininitBackup &) = delete;
    CWininitBackup &operator=(const CWininitBackup &) = delete;

private:
    struct Saved {
        std::string path;
        bool existed;
        std::string bytes;
    };
    std::vector<Saved> saved_;
};

// A file kept open for reading, as a program using it would: without sharing (deletion fails
// with 32), or sharing what sharing names.
class CHeldOpen {
public:
    explicit CHeldOpen(const std::string &path, DWORD sharing = 0);
    ~CHeldOpen() { Release(); }
    CHeldOpen(const CHeldOpen &) = delete;
    CHeldOpen &operator=(const CHeldOpen &) = delete;
    bool IsHeld() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE handle_;
};

}  // namespace restartqueue
