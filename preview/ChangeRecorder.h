// The recording table of system-changing calls: it answers each call as the system would for
// a run and changes nothing. What the run would do reaches the operations' observers as in a
// run; the recorder only keeps what a run would already have changed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BackupEstimate.h"
#include "UninstallOperations.h"

// While it lives, the operations object's table records instead of changing anything. It
// watches the operations for what a handle-only call cannot tell: the key of a value being
// deleted, the processes stopped. What its walk learned of each file it tells a backup estimate.
class CChangeRecorder : public IItemObserver, public IWalkedFiles {
public:
    explicit CChangeRecorder(CUninstallOperations &operations);
    ~CChangeRecorder() override;
    CChangeRecorder(const CChangeRecorder &) = delete;
    CChangeRecorder &operator=(const CChangeRecorder &) = delete;

    // The table entries; public for the table, not for callers.
    BOOL DeleteFileCall(LPCSTR path);
    BOOL RemoveDirectoryCall(LPCSTR path);
    BOOL SetFileAttributesCall(LPCSTR path);
    BOOL MoveFileExCall(LPCSTR from, LPCSTR to, DWORD flags);
    DWORD AddWininitDeleteCall(const char *path);
    // view: the KEY_WOW64_ access bit of the item's registry view, or 0.
    DWORD DeleteKeyCall(HKEY root, LPCSTR subKey, REGSAM view = 0);
    LONG DeleteValueCall(HKEY key, LPCSTR valueName);
    BOOL TerminateProcessCall();
    BOOL CreateProcessCall(LPSTR commandLine, LPPROCESS_INFORMATION processInfo);
    BOOL WriteProfileStringCall(LPCSTR section, LPCSTR key, LPCSTR value);
    // The listing and the key count leave out what was recorded removed, as a run no longer
    // finds it.
    HANDLE FindFirstFileCall(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
    BOOL FindNextFileCall(HANDLE listing, LPWIN32_FIND_DATAA entry);
    LONG CountKeyContentCall(HKEY root, const char *subKey, REGSAM view, DWORD *subKeys,
                             DWORD *values);
    // The same through handles: the path names what the handle opened.
    BOOL ListOpenFolderCall(HANDLE folder, const wchar_t *path,
                            std::vector<OpenFolderEntry> *entries);
    BOOL ClearOpenAttributesCall(HANDLE entry, const wchar_t *path);
    BOOL DeleteOpenCall(HANDLE entry, const wchar_t *path, BOOL folder);
    // What the system said of an entry the run opened, for its deletion to come.
    void DescribedCall(HANDLE entry, DWORD attributes);

    void OnAboutToRemove(const RemovalTarget &target) override;
    void OnProcessStopped(const std::string &moduleName, DWORD processId) override;

    bool Walked(const std::string &comparable, WalkedFile &file) const override;

private:
    bool IsRemoved(const std::string &comparable) const;
    // The key in its comparable form: another user's hive by its name under HKEY_USERS, the
    // 64-bit view's key told apart from its 32-bit twin.
    std::string Comparable(HKEY root, const std::string &subKey, REGSAM view) const;
    // The path's attributes; INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND once the path or
    // a folder above it was recorded removed.
    DWORD AttributesUnlessRemoved(LPCSTR path, const std::string &comparable) const;
    // Steps the listing past the entries recorded removed, keeping what it serves; false at its
    // end, where the folder's content is known.
    bool SkipRemoved(HANDLE listing, LPWIN32_FIND_DATAA entry, BOOL found);
    // An entry a listing served: its attributes are known from now on.
    void Served(const std::string &comparable, const WIN32_FIND_DATAA &entry);
    // Whether the folder holds anything not recorded removed, by the last listing served of it
    // to its end; false when no such listing was served.
    bool ListedContent(const std::string &comparable, bool &holdsSomething) const;
    // 0 when the folder, listed now, holds nothing not recorded removed, else the Win32 error.
    DWORD ListingHolds(const std::string &folder) const;
    // One open of the file asking for deletion, writing and reading, shared as the backup shares
    // its reading: the least sharing of the three with the most access, so where it succeeds each
    // of them alone would. What it learned goes to the walk's record of the file.
    bool OpensForEverything(const std::string &path, const std::string &comparable,
                            DWORD attributes);
    // 0 when nothing holds the file or folder against its deletion, else the Win32 error.
    DWORD DeletionBlocked(const std::string &path, bool folder) const;
    // 0 unless the file is loaded by a running process that the run does not stop first; asked
    // through the handle the run holds of it where there is one. With walked, whether the
    // backup could read it is asked by the same open where the question allows, and its size.
    DWORD LoadedByRunningProgram(const std::string &path, const std::string &comparable,
                                 DWORD attributes, HANDLE opened = INVALID_HANDLE_VALUE,
                                 WalkedFile *walked = nullptr) const;

    CUninstallOperations &operations_;
    std::set<std::string> removed_;
    std::set<std::string> removedValues_;
    // The comparable key of the value the operations announced they are about to delete.
    std::string valueKey_;
    // The folder each open listing lists, and what it served so far.
    struct OpenListing {
        std::string folder;
        // Listed by "*.*": the served entries are then the folder's whole content.
        bool whole = false;
        std::vector<std::string> served;
    };
    std::map<HANDLE, OpenListing> listings_;
    // What the listings served, by comparable path: each entry's attributes, and the entries of
    // each folder listed to its end. A run deletes what it listed just before and trusts its
    // listing's attributes meanwhile; the recorder trusts both alike, and asks neither again.
    std::map<std::string, DWORD> listedAttributes_;
    std::map<std::string, std::vector<std::string>> listedContent_;
    // The attributes of each open entry the run looked at, by handle, until its deletion asks:
    // the run looks at every entry it opens right after the open, so a handle the system hands
    // out again is looked at again before it can reach a deletion.
    std::map<HANDLE, DWORD> described_;
    // What the walk learned of each file, by comparable path, for the backup estimate alone:
    // the run's own answers above never read it.
    std::map<std::string, WalkedFile> walked_;
    // Upper-case names of the processes the run stops before it deletes anything.
    std::set<std::string> stoppedNames_;
};
