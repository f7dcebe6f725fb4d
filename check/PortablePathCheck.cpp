// Full paths where the script could name a keyword's folder, each with the item as it would
// read with the keyword.
#include "PortablePathCheck.h"

#include <cstring>

#include "AsciiCase.h"

namespace scriptcheck {

namespace {

// Below a profile folder ("\users\NAME\" or "\documents and settings\NAME\"), longest first.
struct ProfilePlace {
    // Written in lower case with a closing backslash, so that "desktop\" does not match a folder
    // named "desktop2".
    const char *below;
    const char *keyword;
};

// The first match wins, so a longer place must stand before the one that contains it. In the other
// order "start menu\programs\x" would be given as "programs\x" below start_menu.
const ProfilePlace kUserPlaces[] = {
    {"appdata\\roaming\\microsoft\\windows\\start menu\\programs\\", "start_menu_programs"},
    {"appdata\\roaming\\microsoft\\windows\\start menu\\", "start_menu"},
    {"appdata\\roaming\\", "app_data"},
    {"appdata\\local\\", "local_app_data"},
    {"local settings\\application data\\", "local_app_data"},
    {"application data\\", "app_data"},
    {"start menu\\programs\\", "start_menu_programs"},
    {"start menu\\", "start_menu"},
    {"desktop\\", "desktop_folder"},
};

// The profiles of all users: All Users before Vista, Public from Vista on.
const ProfilePlace kAllUsersPlaces[] = {
    {"start menu\\programs\\", "common_start_menu_programs"},
    {"start menu\\", "common_start_menu"},
    {"desktop\\", "common_desktop"},
    {"application data\\", "common_app_data"},
};

// Compared with the whole folder name in lower case, so a user called "public2" is not taken for
// all users.
const char *const kAllUsersNames[] = {"all users", "public"};

// Below the drive's root, longest first. The 64-bit twins stand for these on 32-bit Windows.
struct MachinePlace {
    const char *below;
    const char *keyword;
    // Null where no 64-bit twin is to be offered.
    const char *nativeKeyword;
};

// Plain "\program files\" has no row, because CheckFullPath deals with it before it walks this
// table.
const MachinePlace kMachinePlaces[] = {
    {"\\program files (x86)\\common files\\", "common_files", nullptr},
    {"\\program files\\common files\\", "common_files", "common_files64"},
    {"\\program files (x86)\\", "program_files", nullptr},
    {"\\programdata\\microsoft\\windows\\start menu\\programs\\", "common_start_menu_programs",
     nullptr},
    {"\\programdata\\microsoft\\windows\\start menu\\", "common_start_menu", nullptr},
    {"\\programdata\\", "common_app_data", nullptr},
    {"\\windows\\", "windows_folder", nullptr},
    {"\\winnt\\", "windows_folder", nullptr},
};

const char kProgramFiles[] = "\\program files\\";

bool StartsWith(const std::string &text, size_t at, const char *prefix)
{
    // The position must not lie beyond the end of the text, or compare throws. A text that ends
    // before the prefix does is simply unequal.
    return text.compare(at, strlen(prefix), prefix) == 0;
}

std::string Rewritten(const char *attribute, const char *keywordAttribute,
                      const std::string &rest, const char *keyword)
{
    return std::string("write ") + attribute + "=" + Quoted(rest) + " " + keywordAttribute +
           "=" + Quoted(keyword);
}

// The keyword whose folder holds the path inside a profile, and where below it the path goes on.
const char *InProfile(const std::string &lower, size_t &restAt, bool &allUsers)
{
    size_t at = 0;
    if (StartsWith(lower, 2, "\\users\\"))
        at = 2 + strlen("\\users\\");
    else if (StartsWith(lower, 2, "\\documents and settings\\"))
        at = 2 + strlen("\\documents and settings\\");
    else
        return nullptr;
    size_t end = lower.find('\\', at);
    if (end == std::string::npos)
        return nullptr;
    std::string user = lower.substr(at, end - at);
    allUsers = false;
    for (const char *name : kAllUsersNames)
        allUsers = allUsers || user == name;
    const ProfilePlace *places = allUsers ? kAllUsersPlaces : kUserPlaces;
    size_t count = allUsers ? sizeof kAllUsersPlaces / sizeof kAllUsersPlaces[0]
                            : sizeof kUserPlaces / sizeof kUserPlaces[0];
    for (size_t index = 0; index < count; ++index)
        if (StartsWith(lower, end + 1, places[index].below)) {
            restAt = end + 1 + strlen(places[index].below);
            return places[index].keyword;
        }
    return nullptr;
}

}  // namespace

void CheckFullPath(CheckContext &context, const CXmlElement *item, const char *attribute,
                   const char *keywordAttribute, const std::string &path, bool ntFamily)
{
    std::string written = path;
    // Slashes are turned first, so that the "\\?\" prefix is recognised and removed in either
    // spelling.
    for (char &c : written)
        if (c == '/')
            c = '\\';
    if (written.compare(0, 4, "\\\\?\\") == 0)
        written.erase(0, 4);
    // The added backslash lets a path that names the folder itself match: "C:\Windows" becomes
    // "c:\windows\". Lowering keeps the length, so positions found in lower also hold in written.
    std::string lower = AsciiLowered(written) + "\\";
    // Only a drive letter with a colon and a backslash goes further. Relative names and network
    // paths are left alone, and later code can rely on index 2 being within the text.
    if (lower.size() < 4 || lower[1] != ':' || lower[2] != '\\')
        return;
    // The path's own end separator is put back only where it was written.
    auto rest = [&](size_t at) {
        // A position can lie one past the end of written, because lower is one longer.
        // "C:\Windows" has 10 characters and its rest starts at 11, where substr would throw; the
        // rest is empty instead.
        return at >= written.size() ? std::string() : written.substr(at);
    };
    std::string quoted = std::string(attribute) + " " + Quoted(path);

    size_t restAt = 0;
    bool allUsers = false;
    // Profiles are asked first and end the check, so a path gets one finding at most from this
    // function. A profile folder without a keyword falls through and matches nothing below.
    if (const char *keyword = InProfile(lower, restAt, allUsers)) {
        context.Warn(item, quoted + " is a full path inside " +
                               (allUsers ? std::string("the profile of all users")
                                         : std::string("one user's profile")) +
                               ": it names that folder on this machine's layout only" +
                               (allUsers ? std::string()
                                         : std::string(", and other users never get it")) +
                               "; " + Rewritten(attribute, keywordAttribute, rest(restAt),
                                                keyword));
        return;
    }
    if (StartsWith(lower, 2, "\\windows\\system32\\"))
        return;  // the redirection finding names it, with both keywords
    // Common Files has keywords of its own and is left to the table. "\program files (x86)\" does
    // not match here, as a space follows "files" instead of a backslash.
    if (StartsWith(lower, 2, kProgramFiles) &&
        !StartsWith(lower, 2, "\\program files\\common files\\")) {
        std::string below = rest(2 + strlen(kProgramFiles));
        // In the NT family either keyword may be the right one, depending on whether the program
        // is 64-bit, so both are named. Elsewhere one rewrite fits: "C:\Program Files\Tool" goes
        // on at 17 with "Tool".
        if (ntFamily)
            context.Warn(item, quoted +
                                   " is an absolute Program Files path: on 64-bit Windows that "
                                   "is the folder of 64-bit programs, while program_files names "
                                   "Program Files (x86) for this 32-bit tool; write the name "
                                   "below program_files or program_files64");
        else
            context.Warn(item, quoted + " is a full path below Program Files, which another "
                                        "Windows places elsewhere; " +
                                   Rewritten(attribute, keywordAttribute, below,
                                             "program_files"));
        return;
    }
    for (const MachinePlace &place : kMachinePlaces) {
        if (!StartsWith(lower, 2, place.below))
            continue;
        std::string fix = Rewritten(attribute, keywordAttribute,
                                    rest(2 + strlen(place.below)), place.keyword);
        // The 64-bit keyword is offered only in a branch for the NT family.
        if (ntFamily && place.nativeKeyword != nullptr)
            fix += " (or " + std::string(place.nativeKeyword) + " for 64-bit programs)";
        context.Warn(item, quoted + " is a full path below the folder " + place.keyword +
                               " names, which another Windows places elsewhere; " + fix);
        // The first row that matches is the most specific one, so the walk must stop here.
        return;
    }
}

}  // namespace scriptcheck
