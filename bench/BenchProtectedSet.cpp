// Sets up the protected folders and keys as a run does, many times over, and prints the
// fastest and the median set-up of one run. Given a number of profiles, it then lists that
// many more profiles on the machine, each a copy of the running account's folders, measures
// the set-up again and prints what each profile adds; and what the folder rule costs, per
// profile, for the folder items of a run made for every user.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "PathGuard.h"
#include "UninstallOperations.h"
#include "UserProfiles.h"

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kProfilesRoot[] = "C:\\bench\\profiles";
// The folder items of one version of the sample script, about.
const int kFolderItems = 5;

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<double> SetUpTimes(int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        CUninstallOperations operations;
        double start = NowMilliseconds();
        operations.ProtectedFolders();
        operations.ProtectedKeys();
        operations.SystemFolders();
        times.push_back(NowMilliseconds() - start);
    }
    return times;
}

// The folders below from, made again below to: a profile laid out as the running account's.
void CopyFolders(const std::string &from, const std::string &to, int depth)
{
    CreateDirectoryA(to.c_str(), nullptr);
    if (depth == 0)
        return;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || name == "." ||
            name == ".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            continue;
        CopyFolders(from + "\\" + name, to + "\\" + name, depth - 1);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

std::string BenchSid(int index)
{
    return "S-1-5-21-4242-4242-4242-" + std::to_string(2000 + index);
}

// Lists the profiles in the registry's profile list, or takes them out again.
bool ListProfiles(int count, bool listed)
{
    HKEY list = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_ALL_ACCESS, &list) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (int index = 0; index < count; ++index) {
        std::string sid = BenchSid(index);
        if (!listed) {
            RegDeleteKeyA(list, sid.c_str());
            continue;
        }
        HKEY profile = nullptr;
        std::string folder = std::string(kProfilesRoot) + "\\bench" + std::to_string(index);
        ok = ok && RegCreateKeyExA(list, sid.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &profile, nullptr) == ERROR_SUCCESS &&
             RegSetValueExA(profile, "ProfileImagePath", 0, REG_SZ,
                            reinterpret_cast<const BYTE *>(folder.c_str()),
                            static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
        if (profile != nullptr)
            RegCloseKey(profile);
    }
    RegCloseKey(list);
    return ok;
}

// The profile as a run for every user reads it, its folders where the running account's are.
UserProfile BenchProfile(int index)
{
    UserProfile user;
    user.sid = BenchSid(index);
    user.folder = std::string(kProfilesRoot) + "\\bench" + std::to_string(index);
    user.desktop = user.folder + "\\Desktop";
    user.startMenu = user.folder + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
    user.programs = user.startMenu + "\\Programs";
    user.appData = user.folder + "\\AppData\\Roaming";
    user.localAppData = user.folder + "\\AppData\\Local";
    return user;
}

// The folder rule asked for each folder item, for the running account and then for each
// profile: what each profile adds, per run.
std::vector<double> PerProfileRuleTimes(int rounds, std::vector<UserProfile> &users)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        CUninstallOperations operations;
        operations.ProtectedFolders();
        operations.SystemFolders();
        auto items = [&operations]() {
            double start = NowMilliseconds();
            for (int item = 0; item < kFolderItems; ++item)
                FolderRefusal(operations.FolderRuleInputs(),
                              "C:\\Program Files\\Bench Product\\folder" + std::to_string(item));
            return NowMilliseconds() - start;
        };
        double own = items();
        double others = 0;
        for (UserProfile &user : users) {
            operations.userProfile = &user;
            others += items() - own;
        }
        operations.userProfile = nullptr;
        times.push_back(others / static_cast<double>(users.size()));
    }
    return times;
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    int profiles = argc > 2 ? atoi(argv[2]) : 0;
    std::vector<double> alone = SetUpTimes(rounds);
    std::sort(alone.begin(), alone.end());
    printf("protected set-up rounds=%d fastest_ms=%.2f median_ms=%.2f\n", rounds, alone.front(),
           Median(alone));
    if (profiles < 1)
        return 0;

    char own[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA("USERPROFILE", own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !ListProfiles(profiles, true)) {
        fprintf(stderr, "cannot list the bench's profiles\n");
        ListProfiles(profiles, false);
        return 1;
    }
    CreateDirectoryA(kProfilesRoot, nullptr);
    std::vector<UserProfile> users;
    for (int index = 0; index < profiles; ++index) {
        users.push_back(BenchProfile(index));
        CopyFolders(own, users.back().folder, 6);
    }
    std::vector<double> with = SetUpTimes(rounds);
    std::vector<double> rule = PerProfileRuleTimes(rounds, users);
    ListProfiles(profiles, false);
    std::sort(with.begin(), with.end());
    printf("with %d more profiles: set-up fastest_ms=%.2f median_ms=%.2f, per profile "
           "median_ms=%.2f\n",
           profiles, with.front(), Median(with),
           (Median(with) - Median(alone)) / static_cast<double>(profiles));
    printf("folder rule of %d folder items for every user: per profile median_ms=%.2f\n",
           kFolderItems, Median(rule));
    return 0;
}
