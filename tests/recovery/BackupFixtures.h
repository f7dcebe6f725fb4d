// What the backup and restore tests share: a key holding every value type, the system's own
// reg.exe for exporting and importing, and a folder tree whose files carry every attribute
// the removal clears.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace backuptest {

struct ValueCase {
    const char *label;
    std::string name;
    DWORD type;
    std::string data;
};

// One value of every type the REGEDIT4 format writes its own way, and the awkward cases of
// each: escapes, code page 1252, line breaks, missing terminators, empty and long data.
const std::vector<ValueCase> &EveryValueType();

// Fills the key with every value type, and three subkeys (one in code page 1252, one empty,
// one with a deeper key of its own) with a few values each.
void FillWithEveryType(const testsupport::ScratchKey &key);

// Runs the prefix's reg.exe with the arguments; its exit code, or MAXDWORD when it did not run.
DWORD RunReg(const std::string &arguments);

// What "reg export" writes for the key: an account of the tree made by the system's own tool,
// to compare a tree before and after.
std::string ExportedBySystem(HKEY root, const std::string &subKey, REGSAM view);

// True in a 32-bit process on 64-bit Windows, where the 64-bit view is another registry.
bool SeesTwoViews();

struct FileState {
    std::string relative;
    DWORD attributes;
    FILETIME written;
    std::string bytes;
};

bool operator==(const FileState &a, const FileState &b);
void PrintTo(const FileState &state, std::ostream *out);

// Every file and folder below the folder, in name order: attributes, write times (creation
// and access times as the system keeps them aside) and contents.
std::vector<FileState> TreeState(const std::string &folder);

// A tree of nested folders with read-only, hidden and system files and folders, a name in
// code page 1252, and times set in the past.
void MakeInstallationTree(const std::string &folder);

// Gives the key an access list that refuses reading to everyone and still lets it be deleted,
// as a key written by another account may be; 0 or the Win32 error.
DWORD DenyReadingToEveryone(HKEY root, const std::string &subKey);

// Gives Everyone full control of the file or folder, replacing its access list, as a place
// someone without administrator rights could write; 0 or the Win32 error.
DWORD LetEveryoneWrite(const std::string &path);

// What a preview's one backup line says a backup would hold ("1 file (7 bytes), 2 keys and 3
// values"), up to the full stop or the note on what it could not save; empty when the output
// holds no such line or more than one.
std::string ForetoldBackup(const std::string &previewOutput);

}  // namespace backuptest
