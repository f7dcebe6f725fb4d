// The rows of the folder keywords, and their lookups.
#include <shlobj.h>

#include "AsciiCase.h"
#include "FolderKeywords.h"

const char kProgramFilesKeyword[] = "program_files";
const char kWindowsFolderKeyword[] = "windows_folder";

namespace {

// What a row says of whose folder it names and whether it may go.
enum Traits : unsigned { kMachineFolder = 0, kPerUser = 1, kNtOnly = 2, kProtected = 4 };

constexpr FolderKeyword Row(const char *name, FolderSource source, unsigned traits)
{
    return {name,    source,  (traits & kPerUser) != 0, (traits & kNtOnly) != 0,
            (traits & kProtected) != 0, nullptr, nullptr, nullptr, 0, nullptr,
            kNoSubfolder, nullptr, nullptr};
}

constexpr FolderKeyword Registry(const char *name, unsigned traits, const char *valueName)
{
    FolderKeyword row = Row(name, kFromRegistry, traits);
    row.valueName = valueName;
    return row;
}

// commonLabel: for a folder only the NT family has, how the log line of the 9x family names it.
constexpr FolderKeyword Shell(const char *name, unsigned traits, int csidl,
                              std::string UserProfile::*otherUsersFolder,
                              const char *failureLabel, const char *commonLabel)
{
    FolderKeyword row = Row(name, kFromShell, traits);
    row.csidl = csidl;
    row.otherUsersFolder = otherUsersFolder;
    row.failureLabel = failureLabel;
    row.commonFolderLabel = commonLabel;
    return row;
}

constexpr FolderKeyword Environment(const char *name, unsigned traits, SystemSubfolder below,
                                    const char *failureLabel)
{
    FolderKeyword row = Row(name, kFromEnvironment, traits);
    row.below = below;
    row.failureLabel = failureLabel;
    return row;
}

// A folder of 64-bit programs comes from its variable or its 64-bit value; the native system
// folders lie below the native Windows folder.
constexpr FolderKeyword Native(const char *name, unsigned traits, const char *twin,
                               const char *variable, const char *valueName,
                               SystemSubfolder below)
{
    FolderKeyword row = Row(name, kFromNative, traits);
    row.twin = twin;
    row.variable = variable;
    row.valueName = valueName;
    row.below = below;
    return row;
}

const FolderKeyword kFolderKeywords[] = {
    Registry("common_files", kProtected, "CommonFilesDir"),
    Registry(kProgramFilesKeyword, kProtected, "ProgramFilesDir"),
    Shell("desktop_folder", kPerUser | kProtected, CSIDL_DESKTOPDIRECTORY, &UserProfile::desktop,
          nullptr, nullptr),
    Shell("common_desktop", kNtOnly | kProtected, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr,
          "common desktop", "Common desktop"),
    Shell("common_start_menu", kNtOnly | kProtected, CSIDL_COMMON_STARTMENU, nullptr,
          "common start menu", "Common start menu"),
    Shell("common_start_menu_programs", kNtOnly | kProtected, CSIDL_COMMON_PROGRAMS, nullptr,
          "common start menu programs", "Common start menu"),
    Shell("start_menu", kPerUser | kProtected, CSIDL_STARTMENU, &UserProfile::startMenu,
          "start menu", nullptr),
    Shell("start_menu_programs", kPerUser | kProtected, CSIDL_PROGRAMS, &UserProfile::programs,
          "start menu programs", nullptr),
    Shell("app_data", kPerUser | kProtected, CSIDL_APPDATA, &UserProfile::appData, "app data",
          nullptr),
    // The 9x family keeps no application data apart from what roams with the user.
    Shell("local_app_data", kPerUser | kNtOnly | kProtected, CSIDL_LOCAL_APPDATA,
          &UserProfile::localAppData, "local app data", "Local app data"),
    Shell("common_app_data", kProtected, CSIDL_COMMON_APPDATA, nullptr, "common app data",
          nullptr),
    Environment(kWindowsFolderKeyword, kProtected, kNoSubfolder, "windir"),
    Environment("windows_system_drivers", kProtected, kDriversFolder, "windir"),
    Environment("windows_system", kProtected, kSystemFolder, "windir system"),
    // The installation folder is what the items remove, so it cannot be protected as a keyword.
    Row("app_path", kFromAppPath, kMachineFolder),
    Native("common_files64", kProtected, "common_files", "CommonProgramW6432", "CommonFilesDir",
           kNoSubfolder),
    Native("program_files64", kProtected, kProgramFilesKeyword, "ProgramW6432", "ProgramFilesDir",
           kNoSubfolder),
    Native("windows_system_drivers64", kProtected, "windows_system_drivers", nullptr, nullptr,
           kDriversFolder),
    Native("windows_system64", kProtected, "windows_system", nullptr, nullptr, kSystemFolder),
};

}  // namespace

TableRows<FolderKeyword> FolderKeywords()
{
    return {kFolderKeywords, kFolderKeywords + sizeof kFolderKeywords / sizeof kFolderKeywords[0]};
}

const FolderKeyword *FindFolderKeyword(const std::string &keyword)
{
    for (const FolderKeyword &row : FolderKeywords())
        if (LowersTo(keyword, row.name))
            return &row;
    return nullptr;
}

std::vector<std::string> FolderKeywordNames()
{
    std::vector<std::string> names;
    for (const FolderKeyword &row : FolderKeywords())
        names.push_back(row.name);
    return names;
}
