// The folder keywords a script may name, one row each: how the running machine finds the
// folder, whose folder it is, and whether a removal may ever take it. Whatever needs a fact
// about a keyword reads it from its row.
#pragma once

#include <string>
#include <vector>

#include "TableRows.h"
#include "UserProfiles.h"

// How a keyword finds its folder.
enum FolderSource {
    kFromRegistry,     // a value under the machine's CurrentVersion key
    kFromShell,        // the shell's folder of that CSIDL
    kFromEnvironment,  // the Windows folder the environment names, or its system folder
    kFromAppPath,      // the installation folder of the version being removed
    kFromNative,       // under WOW64 the 64-bit twin of another keyword; elsewhere that keyword
};

// Where below the Windows folder (or its native twin) a folder lies.
enum SystemSubfolder {
    kNoSubfolder,    // the Windows folder itself, or a folder not below it
    kSystemFolder,   // System32 on the NT family, SYSTEM on the 9x family
    kDriversFolder,  // the system folder's drivers
};

struct FolderKeyword {
    // Lower case; a script may write it in any case.
    const char *name;
    FolderSource source;
    // One user's own folder: an item below it acts again for every other user of the run.
    bool perUser;
    // Only the NT family has the folder (the shell folders shared by all users).
    bool ntOnly;
    // A removal refuses the folder and anything that holds it.
    bool isProtected;
    // Native: the keyword of the same folder as 32-bit programs see it.
    const char *twin;
    // Registry: the value under CurrentVersion; native: that value in the 64-bit view.
    const char *valueName;
    // Native: the variable Windows gives 32-bit processes for the 64-bit folder.
    const char *variable;
    // Shell.
    int csidl;
    // Shell, per-user: the same folder of another user, as that user's hive names it.
    std::string UserProfile::*otherUsersFolder;
    // Environment and native.
    SystemSubfolder below;
    // Names the failure in its log line; null where the line names none.
    const char *failureLabel;
    // Shell, NT only: the folder as the log line of another family names it.
    const char *commonFolderLabel;
};

// Every keyword, in the order a misspelt one is compared with them.
TableRows<FolderKeyword> FolderKeywords();

// The row of a keyword written in any case, or null.
const FolderKeyword *FindFolderKeyword(const std::string &keyword);

// Every folder keyword's name.
std::vector<std::string> FolderKeywordNames();

// The keyword of Program Files, below which an installation folder without a registry value is
// placed.
extern const char kProgramFilesKeyword[];
// The keyword of the Windows folder, which holds win.ini.
extern const char kWindowsFolderKeyword[];
