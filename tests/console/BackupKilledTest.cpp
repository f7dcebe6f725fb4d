// run --backup of the delivered program killed from outside, by its process id, at several
// moments of a large folder tree and a large key tree: restore puts back everything the run
// removed, and ends with 0 only then.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

const int kFolders = 4;
const int kFilesPerFolder = 300;
const int kSubKeys = 300;

// Every file below the folder, with its bytes, in name order.
void Collect(const std::string &folder, const std::string &relative,
             std::vector<std::string> &state)
{
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            state.push_back(relative + name + "\\");
            Collect(path, relative + name + "\\", state);
        } else {
            state.push_back(relative + name + "=" + testsupport::ReadFile(path));
        }
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
}

std::vector<std::string> TreeState(const std::string &folder)
{
    std::vector<std::string> state;
    Collect(folder, "", state);
    std::sort(state.begin(), state.end());
    return state;
}

// The subkeys whose two values are there as made.
size_t IntactSubKeys(const std::string &subKey)
{
    size_t intact = 0;
    for (int index = 0; index < kSubKeys; ++index) {
        HKEY key;
        std::string path = subKey + "\\k" + std::to_string(index);
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
            continue;
        char text[16] = {};
        DWORD size = sizeof text - 1;
        DWORD number = 0;
        DWORD numberSize = sizeof number;
        if (RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE *>(text),
                             &size) == 0 &&
            std::string(text) == "v" + std::to_string(index) &&
            RegQueryValueExA(key, "Number", nullptr, nullptr,
                             reinterpret_cast<BYTE *>(&number), &numberSize) == 0 &&
            number == static_cast<DWORD>(index))
            ++intact;
        RegCloseKey(key);
    }
    return intact;
}

size_t SubKeyCount(const std::string &subKey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return count;
}

// An installation of a few hundred files in four folders and a key of three hundred subkeys,
// each with two values; the script removes the folder, then the key.
struct Installation {
    explicit Installation(const std::string &root)
        : product(root + "\\Product"),
          key("Software\\" + testsupport::UniqueName("Killed")),
          script(root + "\\config.xml")
    {
        testsupport::MakeFolder(product);
        for (int folder = 0; folder < kFolders; ++folder) {
            std::string below = product + "\\part" + std::to_string(folder);
            testsupport::MakeFolder(below);
            for (int file = 0; file < kFilesPerFolder; ++file)
                WriteFile(below + "\\f" + std::to_string(file) + ".dat",
                          "content " + std::to_string(folder * 1000 + file));
        }
        for (int index = 0; index < kSubKeys; ++index) {
            HKEY sub;
            std::string path = key + "\\Settings\\k" + std::to_string(index);
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &sub, nullptr);
            std::string text = "v" + std::to_string(index);
            RegSetValueExA(sub, "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
            DWORD number = static_cast<DWORD>(index);
            RegSetValueExA(sub, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number),
                           sizeof number);
            RegCloseKey(sub);
        }
        WriteFile(script, testsupport::OneVersionScript(
                              testsupport::Section("special_folders", "del_folder",
                                                   testsupport::FolderItem(product)) +
                              testsupport::Section("reg_keys", "del_regkey",
                                                   testsupport::KeyItem("HKCU\\" + key +
                                                                        "\\Settings"))));
        files = TreeState(product);
    }
    ~Installation() { SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str()); }

    std::string product;
    std::string key;
    std::string script;
    std::vector<std::string> files;
};

// Starts the run and kills it after the delay (never, for a negative one); how long it ran.
DWORD RunAndKill(const Installation &installation, const std::string &backup, int delayMs)
{
    std::string line = "\"" + consoletest::DeliveredConsole() + "\" run \"" +
                       installation.script + "\" --backup \"" + backup + "\"";
    PROCESS_INFORMATION process = {};
    if (!testsupport::StartProcess(line, process, CREATE_NO_WINDOW))
        return 0;
    DWORD started = GetTickCount();
    if (delayMs >= 0 &&
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(delayMs)) == WAIT_TIMEOUT) {
        // From outside, by the id alone, as a deployment system or a power cut would.
        HANDLE byId = OpenProcess(PROCESS_TERMINATE, FALSE, process.dwProcessId);
        if (byId != nullptr) {
            TerminateProcess(byId, 1);
            CloseHandle(byId);
        }
    }
    WaitForSingleObject(process.hProcess, 120000);
    DWORD ran = GetTickCount() - started;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ran;
}

TEST(BackupKilled, ARunKilledAtAnyMomentIsRestoredCompletely)
{
    // An uninterrupted run first, to know when its moments are.
    ScratchFolder whole("killed-whole");
    DWORD fullRun = 0;
    {
        Installation installation(whole.Path());
        fullRun = RunAndKill(installation, whole / "backup", -1);
        ASSERT_TRUE(TreeState(installation.product).empty());
        consoletest::ConsoleResult restore = consoletest::RunConsole({"restore", whole / "backup"});
        EXPECT_EQ(restore.exitCode, 0u) << restore.out;
        EXPECT_EQ(TreeState(installation.product), installation.files);
        EXPECT_EQ(SubKeyCount(installation.key + "\\Settings"), static_cast<size_t>(kSubKeys));
    }

    int killedPartWay = 0;
    for (int percent : {10, 30, 50, 70, 90}) {
        SCOPED_TRACE(percent);
        ScratchFolder root("killed");
        Installation installation(root.Path());
        RunAndKill(installation, root / "backup", static_cast<int>(fullRun * percent / 100));
        size_t filesLeft = TreeState(installation.product).size();
        size_t keysLeft = SubKeyCount(installation.key + "\\Settings");
        if (filesLeft == installation.files.size() && keysLeft == kSubKeys)
            continue;  // killed before it removed anything
        if ((filesLeft > 0 && filesLeft < installation.files.size()) ||
            (filesLeft == 0 && keysLeft == static_cast<size_t>(kSubKeys)))
            ++killedPartWay;
        consoletest::ConsoleResult restore = consoletest::RunConsole({"restore", root / "backup"});
        EXPECT_EQ(restore.exitCode, 0u) << restore.out.substr(0, 2000) << restore.err;
        EXPECT_EQ(TreeState(installation.product), installation.files)
            << filesLeft << " entries were left by the run";
        EXPECT_EQ(SubKeyCount(installation.key + "\\Settings"), static_cast<size_t>(kSubKeys));
        EXPECT_EQ(IntactSubKeys(installation.key + "\\Settings"), static_cast<size_t>(kSubKeys));
    }
    // At least one moment fell inside the folder's removal, or between the two items.
    EXPECT_GT(killedPartWay, 0);
}

}  // namespace
