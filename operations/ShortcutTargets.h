// The shortcut targets a run has read, so that each shortcut file is read once however many
// searches meet it, and the apartment that serves the reads of one search.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

class CShellLinkReader;

// Used by one thread at a time, as the operations object that owns it is.
class CShortcutTargets {
public:
    CShortcutTargets();
    ~CShortcutTargets();
    CShortcutTargets(const CShortcutTargets &) = delete;
    CShortcutTargets &operator=(const CShortcutTargets &) = delete;

    // The target as the file gives it, and the log line the file's reading has always given,
    // also when it comes from an earlier reading of the same, unchanged file.
    HRESULT Read(const char *shortcutPath, char target[MAX_PATH]);

    // The tool removed the file: whatever comes to lie there later is read afresh.
    void Forget(const std::string &path);

private:
    friend class CShortcutSearchReads;

    // What tells a rewritten file from the one read: its size and its last write.
    struct FileStamp {
        DWORD sizeHigh;
        DWORD sizeLow;
        FILETIME written;
    };
    struct Reading {
        std::string path;
        FileStamp stamp;
        HRESULT result;
        std::string target;
    };

    // Keyed by the lower-cased path, so that a removal named in other capitals still counts.
    std::map<std::string, Reading> readings_;
    // Made at the first file a search has to read, and kept until that search ends.
    std::unique_ptr<CShellLinkReader> searchReader_;
    DWORD searchThread_;
    bool searching_;
};

// Keeps one apartment and one shell-link object for every file read on this thread while it
// lives, instead of one for each file.
class CShortcutSearchReads {
public:
    explicit CShortcutSearchReads(CShortcutTargets &targets);
    ~CShortcutSearchReads();
    CShortcutSearchReads(const CShortcutSearchReads &) = delete;
    CShortcutSearchReads &operator=(const CShortcutSearchReads &) = delete;

private:
    CShortcutTargets &targets_;
    bool opened_;
};
