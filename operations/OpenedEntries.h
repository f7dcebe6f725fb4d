// Files and folders as a removal holds them open: what it decides about an entry and what it
// deletes are the same object, whatever is renamed or swapped for a link meanwhile.
#pragma once

#include <windows.h>

#include <string>

#include "OwnedHandles.h"
#include "SystemCalls.h"

struct OpenedEntry {
    COwnedHandle handle;
    // As logged and reported, and as the restart queue names it: the long name where the code
    // page holds it, else the short name the system gave.
    std::string path;
    // False when neither name has a form in the code page: path then holds a stand-in, which
    // names nothing for the name calls.
    bool nameExact = true;
    std::wstring widePath;
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    ULONGLONG fileId = 0;
    // Where the handle really is, in the "\\?\" form; empty where the system cannot say. Asked
    // for a tree's top only: inside, the file's number tells a swap at a fraction of the cost.
    std::wstring finalPath;
};

// Whether the table removes through handles here (the NT family).
bool RemovesByHandle(const SystemCalls &calls);

// Opens a whole path that the ANSI calls reach; false, with error, when it cannot be opened.
bool OpenPath(const SystemCalls &calls, const std::string &path, bool folder, OpenedEntry &entry,
              DWORD &error);

// Opens an entry of the open folder by the name its listing gave, without leaving the folder.
bool OpenChild(const SystemCalls &calls, const OpenedEntry &parent, const OpenFolderEntry &listed,
               bool folder, OpenedEntry &child, DWORD &error);

// The path the entry goes by inside the folder: its name, or its short name where the code
// page cannot hold the name; exact is false when neither has a form there.
std::string ChildPath(const std::string &folderPath, const OpenFolderEntry &listed, bool &exact);

// A junction or symbolic link, judged by what the handle opened.
bool IsOpenedLink(const OpenedEntry &entry);

// True when the child's handle holds another file than the listing gave under that name: it was
// swapped (for a link the system followed, or anything else) after the listing.
bool ReachedElsewhere(const OpenedEntry &child, const OpenFolderEntry &listed);

// The final path in the form the path rules compare; empty where there is none. Asked of the
// system here when the entry was opened without it.
std::string FinalPathText(const SystemCalls &calls, const OpenedEntry &entry);
