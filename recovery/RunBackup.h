// The backup of one run: before each removal the item's file, folder, key or value is saved
// below the backup folder, and each item's line goes to the manifest once the run has dealt
// with it.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "BackupFiles.h"
#include "BackupManifest.h"
#include "OwnedHandles.h"
#include "RunBackupJournal.h"

class CProtectedFolders;

extern const char kRegistryFile[];
extern const char kRegistry64File[];
// Keys and values holding text beyond the ANSI code page, in regedit's Unicode form.
extern const char kRegistryUnicodeFile[];
extern const char kRegistry64UnicodeFile[];
// The saved ini entries, in sections and keys of their own names.
extern const char kIniEntriesFile[];

// What a save tells the removal: go on (saved, or nothing there to save) or leave the target.
struct SaveAnswer {
    bool proceed;
    // Why the target must stay; empty when it may go.
    std::string reason;
};

struct BackupTotals {
    size_t files = 0;
    unsigned long long fileBytes = 0;
    size_t keys = 0;
    size_t values = 0;
    // Everything in the backup folder: copies, registry files and the manifest.
    unsigned long long folderBytes = 0;
};

// Where the path really leads: the final path of the deepest part of it that exists, with the
// rest as named; empty where the system cannot say.
std::string FinalForm(const std::string &full);

// "12 files (3456 bytes), 4 keys and 17 values".
std::string DescribeBackupContent(size_t files, unsigned long long bytes, size_t keys,
                                  size_t values);

class CRunBackup {
public:
    CRunBackup();
    CRunBackup(const CRunBackup &) = delete;
    CRunBackup &operator=(const CRunBackup &) = delete;

    // Takes the folder, which must be new or empty (it is made when new), and writes the
    // manifest's header; false, with why, when it cannot be used.
    bool Open(const std::string &folder, const std::string &scriptPath, std::string &why);
    // The same, refusing a folder that is or holds one of the run's protected folders, as
    // named or where its links lead.
    bool Open(const std::string &folder, const std::string &scriptPath,
              const CProtectedFolders &protectedFolders, std::string &why);
    const std::string &Folder() const { return folder_; }

    // The saves, each just before the removal of what it names.
    SaveAnswer SaveFile(const std::string &path);
    SaveAnswer SaveFolder(const std::string &path);
    // A junction or symbolic link: never saved, so never removed.
    SaveAnswer SaveLink(const std::string &path);
    SaveAnswer SaveKey(HKEY root, const std::string &subKey, bool view64);
    SaveAnswer SaveValue(HKEY root, const std::string &subKey, const std::string &name,
                         bool view64);
    SaveAnswer SaveIniEntry(const std::string &file, const std::string &section,
                            const std::string &key);

    // The run has dealt with an item: its line goes to the manifest, with where the saves
    // since the last item put it. Also for what is recorded, not saved (processes, tools).
    void EndItem(ManifestKind kind, const std::string &target, const std::string &detail,
                 ManifestOutcome outcome, const std::string &reason);

    // Gives the saved folders their attributes and times, now that nothing more is written
    // into them, and writes the totals to the manifest.
    BackupTotals Finish();

private:
    // The number of the item the saves belong to, opened at its first save.
    unsigned long CurrentItem();
    // Makes the folders of the copy down to place, each with the stamp of the original folder
    // it stands for, taken while that one is still unchanged.
    DWORD MakeCopyFolders(const std::string &place, const std::string &original);
    // flush: the bytes are on the disk before it returns.
    bool Append(const std::string &name, const std::string &bytes, bool flush = false);
    // Each line reaches the system before the removal it precedes; the disk, in groups.
    bool Journal(ManifestKind kind, const std::string &target, const std::string &detail,
                 const std::string &place, const std::string &hash);
    bool FlushJournal();
    // unicode: the text is UTF-8 for the Unicode file, not code page text for REGEDIT4.
    // saved: the kind, key and value name the journal records for it.
    SaveAnswer SaveRegistryText(bool view64, bool unicode, const std::string &description,
                                const std::string &text, const ManifestItem &saved);
    void NoteSaved(const std::string &place);
    bool IsInsideBackup(const std::string &path) const;
    // The same for a path already in the form ComparablePath gives.
    bool IsComparableInsideBackup(const std::string &comparable) const;
    bool HoldsBackup(const std::string &path) const;

    std::string folder_;
    std::string comparableFolder_;
    // Where the folder really is, through any link on its way; empty where the system cannot
    // say. A target holding it holds the backup as surely as one holding its name.
    std::string comparableFinalFolder_;
    unsigned long nextItem_;
    unsigned long openItem_;
    // Where the open item's first save went; empty while nothing was saved.
    std::string openFirstPlace_;
    std::set<std::string> savedPlaces_;
    // The copy's folders known to be there, folded.
    std::set<std::string> madePlaces_;
    // The manifest and the registry files, each held open from its first append.
    std::map<std::string, COwnedHandle> appendFiles_;
    CJournalFlushes journalFlushes_;
    // The stamps of the copy's folders, taken as each was made; only the folders the run
    // removes get theirs at the end.
    std::map<std::string, PathStamp> stamps_;
    std::set<std::string> removedFolders_;
    // The digest of each copy and registry block, by its place, for the manifest's end.
    std::map<std::string, std::string> contentHashes_;
    // Every file's copy goes through it: one buffer for the run, not one for each file.
    std::vector<char> copyBuffer_;
    // REGEDIT4 then Unicode, each for this program's view and the 64-bit one.
    bool registryStarted_[4];
    BackupTotals totals_;
};
