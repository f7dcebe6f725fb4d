// Copies of files and folders for a backup, with their attributes and times, and where below
// the backup a path is kept: files\<drive>\<path>, files\UNC\<server>\<share>\<path>.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "OwnedHandles.h"
#include "Sha256.h"
#include "SystemCalls.h"

// The attributes and times of a file or folder as they were before anything changed it.
struct PathStamp {
    DWORD attributes = 0;
    FILETIME created = {0, 0};
    FILETIME accessed = {0, 0};
    FILETIME written = {0, 0};
};

// What the other side may do while a backup reads a file: everything, as far as the platform
// allows. A holder that shares less keeps the file from being saved.
DWORD ReadSharing();

// Where below the backup folder the path is kept ("files\C\Program Files\x.dll"); false for a
// path that names no drive or share.
bool BackupPlace(const std::string &path, std::string &place);
// The same for a path already in the form FullLongPath gives.
bool BackupPlaceOfFull(const std::string &full, std::string &place);

// The path a place below the backup folder stands for: BackupPlace read backwards.
bool OriginalPath(const std::string &place, std::string &path);

// Copies the file's bytes, attributes and times; links are copied as what they are, never
// followed into. With replace an existing destination is overwritten, else it is an error.
// 0, or the Win32 error; a copy that fails half-way is removed again. The destination is
// written through the calls.
DWORD CopyFileWithStamp(const std::string &from, const std::string &to, bool replace,
                        const SystemCalls &calls = RealSystemCalls());
// The same for a source whose attributes the caller has just read (from a listing or its own
// look): the system is not asked again. The bytes copied go to copied when it is given, and
// into digest, as they are written, when that is given.
DWORD CopyFileWithStamp(const std::string &from, DWORD attributes, const std::string &to,
                        bool replace, const SystemCalls &calls,
                        unsigned long long *copied = nullptr, CSha256 *digest = nullptr);

// Opens the file as a backup reads it, a link as itself rather than where it leads, and reads its
// attributes and times from the handle: no look at it by name before the copy. 0, or the
// error of the open or of the look; ERROR_CALL_NOT_IMPLEMENTED on a system that cannot open a
// link as itself (the 9x family), where the caller asks by name first.
DWORD OpenBackupSource(const std::string &path, COwnedHandle &source, PathStamp &stamp);
// Copies a file opened so, from its start, to a new destination with the stamp, through the
// calls and through the caller's buffer, which is kept for the next copy. The bytes copied go
// to copied and into digest as they are written; a copy that fails half-way is removed again.
DWORD CopyBackupSource(HANDLE source, const PathStamp &stamp, const std::string &to,
                       const SystemCalls &calls, std::vector<char> &buffer,
                       unsigned long long &copied, CSha256 &digest);

// How large a source CopyCheckedFile holds whole: read once, checked, then written. A larger
// one is read a second time for its writing.
const unsigned long long kWholeReadBytes = 32ull << 20;

// Copies as CopyFileWithStamp does a source that must first pass accept, which gets the hex
// SHA-256 of its bytes; prepare (making the folders above the destination) runs once it passed.
// A source refused, or one that is no plain file or cannot be read, sets refused and leaves the
// destination untouched: nothing but the bytes that passed is ever written there. attributes
// may be INVALID_FILE_ATTRIBUTES, when the caller has not read them. 0, or the Win32 error
// of prepare or of the destination.
DWORD CopyCheckedFile(const std::string &from, DWORD attributes, const std::string &to,
                      bool replace, const SystemCalls &calls,
                      const std::function<bool(const std::string &)> &accept,
                      const std::function<DWORD()> &prepare, bool &refused,
                      unsigned long long wholeReadBytes = kWholeReadBytes);

// What a checked copy may ask beyond the source's digest.
struct CopyChecks {
    // Asked of the open source before a byte of it is read (it is open for reading, with its
    // security, and nobody may write it); false refuses it as a failed digest does.
    std::function<bool(HANDLE)> admit;
    // With replace: the destination is replaced only when its bytes are where the source's
    // begin (all of them, or the first ones: a write of this same copy that was cut short).
    // Any other destination is left as it is, and differs is set.
    bool overItsOwnStart = false;
    bool *differs = nullptr;
};
// The same, with those checks.
DWORD CopyCheckedFile(const std::string &from, DWORD attributes, const std::string &to,
                      bool replace, const SystemCalls &calls,
                      const std::function<bool(const std::string &)> &accept,
                      const std::function<DWORD()> &prepare, bool &refused,
                      const CopyChecks &checks, unsigned long long wholeReadBytes = kWholeReadBytes);

// The folder's attributes and times.
bool ReadStamp(const std::string &path, PathStamp &stamp);
// Gives a folder the attributes and times through the calls; 0 or the Win32 error. The 9x
// family cannot set a folder's times: there only the attributes are set.
DWORD ApplyFolderStamp(const std::string &path, const PathStamp &stamp,
                       const SystemCalls &calls = RealSystemCalls());

// The folder's entries but "." and ".."; false, with the system's error set, when it cannot
// be listed.
bool ListFolder(const std::string &folder, std::vector<WIN32_FIND_DATAA> &entries);

// Makes the folder and every missing one above it through the calls; 0 or the Win32 error.
DWORD MakeFolders(const std::string &path, const SystemCalls &calls = RealSystemCalls());
