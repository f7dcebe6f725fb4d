// A backup forged to name, as the run's own, a key, value or file that no run removes: the
// log-on Run key, a key of the control set, a service of the system's, a new service whose
// program is the Windows folder's, Winlogon's Shell value, a library in the system folder. Its digests are gone, as an older backup's are, and the
// caller vouches for it: the scope rules alone let each through, since each block keeps inside
// the target the forged line names. Restore asks what the run asks before it removes, refuses
// each, lists why, and writes nothing of it; what a run may take from the system's keys and
// folders, it puts back there.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

#include "BackupRestore.h"
#include "RemovedWithBackup.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::ScratchKey;
using testsupport::UniqueName;
using testsupport::WriteFile;

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kWinlogonKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kSystemService[] = "SYSTEM\\CurrentControlSet\\Services\\PlugPlay";

std::string ReplacedEverywhere(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool KeyExists(HKEY root, const std::string &subKey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's bytes, or "(none)" when the key or value is not there.
std::string ValueBytes(HKEY root, const std::string &subKey, const char *name)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "(none)";
    char data[512] = {};
    DWORD size = sizeof data;
    LONG read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data),
                                 &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(data, size) : "(none)";
}

std::string SystemFolder()
{
    char path[MAX_PATH];
    EXPECT_NE(0u, GetSystemDirectoryA(path, MAX_PATH));
    return path;
}

std::string Lines(const RestoreOutcome &outcome)
{
    std::string text;
    for (const RestoreLine &line : outcome.lines)
        text += RestoreLineText(line) + "\n";
    return text;
}

// The removed product, and the system's places a forgery names, cleaned up afterwards.
struct RemovedRun : RemovedWithBackup {
    RemovedRun()
        : RemovedWithBackup("restore-guard", "Guard"),
          planted(UniqueName("planted") + ".dll"),
          controlKey("SYSTEM\\CurrentControlSet\\Control\\" + UniqueName("Guard")),
          newService("SYSTEM\\CurrentControlSet\\Services\\" + UniqueName("GuardService"))
    {
    }
    // A restore that let a forgery through leaves the prefix as it found it.
    ~RemovedRun()
    {
        SHDeleteKeyA(HKEY_CURRENT_USER, (std::string(kRunKey) + "\\Settings").c_str());
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, controlKey.c_str());
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, newService.c_str());
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kSystemService) + "\\Settings").c_str());
        DeleteFileA((SystemFolder() + "\\" + planted).c_str());
    }

    // Each pair replaced in every line of the manifest and the registry file, the digests
    // dropped as a backup made before they were recorded has none.
    void Forge(const std::vector<std::pair<std::string, std::string>> &manifest,
               const std::vector<std::pair<std::string, std::string>> &registry) const
    {
        std::string text = ReadFile(Backup("manifest.txt"));
        for (const std::pair<std::string, std::string> &swap : manifest)
            text = ReplacedEverywhere(text, swap.first, swap.second);
        std::string kept;
        for (const std::string &line : testsupport::SplitLines(text))
            if (line.compare(0, 8, "content\t") != 0 && line.compare(0, 9, "manifest\t") != 0)
                kept += line + "\r\n";
        WriteFile(Backup("manifest.txt"), kept);
        std::string reg = ReadFile(Backup("registry.reg"));
        for (const std::pair<std::string, std::string> &swap : registry)
            reg = ReplacedEverywhere(reg, swap.first, swap.second);
        WriteFile(Backup("registry.reg"), reg);
    }

    std::string planted;
    std::string controlKey;
    std::string newService;
};

struct ForgedCase {
    const char *label;
    std::function<void(const RemovedRun &)> forge;
    // The start of the refused line restore lists.
    std::function<std::string(const RemovedRun &)> refused;
    // True while nothing was written where the forgery pointed.
    std::function<bool(const RemovedRun &)> untouched;
};

// The key tree's lines made to name another key, below the root given by its two names.
std::function<void(const RemovedRun &)> KeyTreeAt(const char *label, const char *root,
                                                  std::function<std::string(const RemovedRun &)>
                                                      key)
{
    return [label, root, key](const RemovedRun &run) {
        run.Forge({{"HKCU\\" + run.keys.SubKey() + "\t", std::string(label) + "\\" + key(run) +
                                                              "\t"}},
                  {{"[HKEY_CURRENT_USER\\" + run.keys.SubKey(),
                    "[" + std::string(root) + "\\" + key(run)}});
    };
}

TEST(RestoreGuardRails, AForgedKeyValueOrFileNoRunRemovesIsRefused)
{
    const std::string shellBefore = ValueBytes(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kSystemService));
    const ForgedCase cases[] = {
        {"a key tree made the log-on Run key",
         KeyTreeAt("HKCU", "HKEY_CURRENT_USER", [](const RemovedRun &) { return kRunKey; }),
         [](const RemovedRun &) {
             return "Failed\tkey HKEY_CURRENT_USER\\" + std::string(kRunKey) +
                    ": refused as a run refuses it: it is or holds the protected key ";
         },
         [](const RemovedRun &) {
             return !KeyExists(HKEY_CURRENT_USER, std::string(kRunKey) + "\\Settings");
         }},
        {"a key tree made a key of the control set",
         KeyTreeAt("HKLM", "HKEY_LOCAL_MACHINE",
                   [](const RemovedRun &run) { return run.controlKey; }),
         [](const RemovedRun &run) {
             return "Failed\tkey HKEY_LOCAL_MACHINE\\" + run.controlKey +
                    ": refused as a run refuses it: no product registers a key of its own "
                    "there, below the system's key ";
         },
         [](const RemovedRun &run) { return !KeyExists(HKEY_LOCAL_MACHINE, run.controlKey); }},
        {"a key tree made a service of the system's",
         KeyTreeAt("HKLM", "HKEY_LOCAL_MACHINE",
                   [](const RemovedRun &) { return kSystemService; }),
         [](const RemovedRun &) {
             return "Failed\tkey HKEY_LOCAL_MACHINE\\" + std::string(kSystemService) +
                    ": refused as a run refuses it: the service PlugPlay names ";
         },
         [](const RemovedRun &) {
             return !KeyExists(HKEY_LOCAL_MACHINE, std::string(kSystemService) + "\\Settings");
         }},
        {"a key tree made a new service whose program is the Windows folder's",
         [](const RemovedRun &run) {
             std::string top = "[HKEY_CURRENT_USER\\" + run.keys.SubKey();
             run.Forge({{"HKCU\\" + run.keys.SubKey() + "\t",
                         "HKLM\\" + run.newService + "\t"}},
                       {{top + "]", top + "]\r\n\"Type\"=dword:00000010\r\n\"Start\"="
                                          "dword:00000002\r\n\"ImagePath\"=\"C:\\\\windows"
                                          "\\\\system32\\\\cmd.exe /c start evil\""},
                        {top, "[HKEY_LOCAL_MACHINE\\" + run.newService}});
         },
         [](const RemovedRun &run) {
             return "Failed\tkey HKEY_LOCAL_MACHINE\\" + run.newService +
                    ": refused as a run refuses it: the service " +
                    run.newService.substr(run.newService.rfind('\\') + 1) +
                    " names C:\\windows\\system32\\cmd.exe /c start evil, which is no file "
                    "outside the Windows folder, so it is the system's own, below the key ";
         },
         [](const RemovedRun &run) { return !KeyExists(HKEY_LOCAL_MACHINE, run.newService); }},
        {"a value made Winlogon's Shell",
         [](const RemovedRun &run) {
             run.Forge({{"HKCU\\" + run.values.SubKey() + "\t\"InstallDir\"\t",
                         "HKLM\\" + std::string(kWinlogonKey) + "\t\"Shell\"\t"}},
                       {{"[HKEY_CURRENT_USER\\" + run.values.SubKey() + "]",
                         "[HKEY_LOCAL_MACHINE\\" + std::string(kWinlogonKey) + "]"},
                        {"\"InstallDir\"=", "\"Shell\"="}});
         },
         [](const RemovedRun &) {
             return "Failed\tvalue \"Shell\" of HKEY_LOCAL_MACHINE\\" +
                    std::string(kWinlogonKey) +
                    ": refused as a run refuses it: it is the system's own value (";
         },
         [shellBefore](const RemovedRun &) {
             return ValueBytes(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell") == shellBefore;
         }},
        {"a file's target widened to the Windows folder, its copy a library of the system's",
         [](const RemovedRun &run) {
             std::string system = SystemFolder();
             std::string windows = system.substr(0, system.rfind('\\'));
             std::string from = RemovedRun::PlaceOf(run.file);
             std::string to = RemovedRun::PlaceOf(system + "\\" + run.planted);
             for (size_t at = to.find('\\'); at != std::string::npos; at = to.find('\\', at + 1))
                 testsupport::MakeFolder(run.Backup(to.substr(0, at)));
             ASSERT_TRUE(MoveFileA(run.Backup(from).c_str(), run.Backup(to).c_str()));
             run.Forge({{"\t" + run.file + "\t-\t" + from + "\t",
                         "\t" + windows + "\t-\t" + to + "\t"}},
                       {});
         },
         [](const RemovedRun &run) {
             return "Failed\tfile " + SystemFolder() + "\\" + run.planted +
                    ": refused: the run removed no such file from the protected folder ";
         },
         [](const RemovedRun &run) { return !Exists(SystemFolder() + "\\" + run.planted); }},
    };
    for (bool force : {false, true}) {
        for (const ForgedCase &c : cases) {
            SCOPED_TRACE(std::string(c.label) + (force ? ", forced" : ""));
            RemovedRun run;
            run.Remove();
            c.forge(run);
            RestoreOutcome outcome;
            std::string why;
            ASSERT_TRUE(RestoreBackup(run.scratch / "backup", force, true, RealSystemCalls(),
                                      outcome, why))
                << why;
            EXPECT_EQ(1u, outcome.itemsFailed) << Lines(outcome);
            EXPECT_EQ(2u, outcome.itemsBack) << Lines(outcome);
            EXPECT_NE(Lines(outcome).find("\n" + c.refused(run)), std::string::npos)
                << Lines(outcome);
            EXPECT_TRUE(c.untouched(run)) << Lines(outcome);
            // Where a block was judged by a copy of it, the copy is gone again.
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\UninstallTool_" +
                                                          std::to_string(GetCurrentProcessId()) +
                                                          "_restore"));
        }
    }
}

// What a run does take from the system's places: a product's value of the log-on Run key and
// a library of its own in the system folder, each put back exactly where it was, while another
// program has the system folder for its current folder (open, and not to be deleted).
TEST(RestoreGuardRails, TheRunsOwnValueAndFileGoBackIntoTheSystemsPlaces)
{
    ScratchFolder scratch("restore-guard-own");
    const std::string agent = UniqueName("CvAgent");
    const std::string library = SystemFolder() + "\\" + UniqueName("cvhook") + ".dll";
    HKEY run;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &run, nullptr),
              ERROR_SUCCESS);
    const std::string command = "\"C:\\Program Files\\Corvantis\\agent.exe\"";
    ASSERT_EQ(RegSetValueExA(run, agent.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(command.c_str()),
                             static_cast<DWORD>(command.size() + 1)),
              ERROR_SUCCESS);
    WriteFile(library, "hook library");

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    ASSERT_TRUE(backup.SaveValue(HKEY_CURRENT_USER, kRunKey, agent, false).proceed);
    ASSERT_EQ(RegDeleteValueA(run, agent.c_str()), ERROR_SUCCESS);
    backup.EndItem(kManifestValue, "HKCU\\" + std::string(kRunKey), agent, kManifestRemoved, "");
    ASSERT_TRUE(backup.SaveFile(library).proceed);
    ASSERT_TRUE(DeleteFileA(library.c_str()));
    backup.EndItem(kManifestFile, library, "", kManifestRemoved, "");
    backup.Finish();

    HANDLE current = CreateFileA(SystemFolder().c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(current, INVALID_HANDLE_VALUE);
    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
    CloseHandle(current);
    EXPECT_EQ(0u, outcome.itemsFailed) << Lines(outcome);
    EXPECT_EQ(2u, outcome.itemsBack) << Lines(outcome);
    EXPECT_EQ(command + std::string(1, '\0'),
              ValueBytes(HKEY_CURRENT_USER, kRunKey, agent.c_str()));
    EXPECT_EQ("hook library", ReadFile(library));
    RegDeleteValueA(run, agent.c_str());
    RegCloseKey(run);
    DeleteFileA(library.c_str());
}

}  // namespace
