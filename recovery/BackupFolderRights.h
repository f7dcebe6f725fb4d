// A backup folder only administrators may change: made with an access list of its own, and
// read back, with what it holds, before restore trusts it. The 9x family has no rights to
// give or read; there every folder is anyone's.
#pragma once

#include <windows.h>

#include <string>

// Makes the folder (its parent must exist) owned by the Administrators group where the caller
// may give it that owner, with full control for Administrators and SYSTEM alone, passed on to
// everything made inside it, and nothing inherited from above. 0 or the Win32 error.
DWORD MakeAdministratorsFolder(const std::string &path);

// The same for the folder and every folder missing on the way to it, from the top down: one
// that inherited the users' rights of a drive's root would let them rename the backup folder
// away and put one of their own in its place. 0 or the Win32 error.
DWORD MakeAdministratorsFolders(const std::string &path);

// The account without administrator rights that could write or replace the file or folder, as
// its SID in text form ("unknown" when its rights cannot be read); empty when there is none,
// when there is no such file (its reader says so), and always on the 9x family.
std::string BackupPartWriter(const std::string &path, bool folder);
// The same for a file of the backup open for reading.
std::string BackupFileWriter(HANDLE file);

// Restore's words for a part refused for that writer.
std::string UntrustedText(const std::string &writer);

// A folder above the backup folder that someone without administrator rights could rename,
// or empty and fill again, and so put a backup of their own where restore reads this one.
struct BackupSwapper {
    // Empty when there is none, and always on the 9x family.
    std::string folder;
    // Its SID in text form, or "unknown".
    std::string who;
};
BackupSwapper FindBackupSwapper(const std::string &folder);
// The same for a backup folder about to be made, with any missing folder above it: asked from
// the first folder still to be made, since only the existing ones could be someone else's.
BackupSwapper FindSwapperBeforeMaking(const std::string &folder);

// Restore's words for a backup refused for that swapper.
std::string SwappableText(const std::string &who);
