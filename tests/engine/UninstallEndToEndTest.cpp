// The whole uninstall of a prepared installation in the prefix: the rows, what goes at once,
// what waits for the restart, and after a session restart nothing of it left while everything
// around it stays.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>

#include "EngineHarness.h"
#include "RestartQueue.h"

using namespace enginetest;
using testsupport::Section;
using testsupport::EmptySections;
using testsupport::KeyExists;
using testsupport::ValueExists;
using testsupport::ProgramFilesFolder;
using testsupport::Exists;
using testsupport::MakeShortcut;
using testsupport::WriteFile;

namespace {

// Sets up a whole installation, runs an uninstall script over it and checks the result twice,
// right after the run and again after a session restart. CInstallation makes the folder, links,
// registry entries, running program and locked file, puts decoys with similar names beside them,
// writes the script and clears everything away at the end. The steps depend on their order:
// Prepare comes before the run, the queue is read while the locked file is still held, and the
// file is released before the restart. The decoys are checked after both stages, so a removal that
// reaches too far shows where it happened.
const DWORD kProcessWaitMilliseconds = 10000;
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Ends with a separator because the service's name is put straight behind it. kRunKey has none,
// since the entries there are values in that key itself.
const char kServicesKey[] = "System\\CurrentControlSet\\Services\\";

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    // The flag has the folder made if it is missing. A failure gives an empty string, which
    // Prepare later reports for both folders the test needs.
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path)))
        return std::string();
    return path;
}

std::string Lower(std::string text)
{
    // Changes only the ASCII letters, by adding 32: A, 65, becomes a, 97. Bytes outside A to Z
    // stay as they are, whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

std::string WithoutTrailingSeparator(std::string path)
{
    while (!path.empty() && path[path.size() - 1] == '\\')
        path.erase(path.size() - 1);
    return path;
}

bool FolderIsEmpty(const std::string &folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    // A folder that does not exist cannot be listed and gives false, so true means that the folder
    // is there and holds nothing.
    if (listing == INVALID_HANDLE_VALUE)
        return false;
    bool empty = true;
    do {
        std::string name = entry.cFileName;
        // The listing of an ordinary folder includes these two entries, which are not content.
        if (name != "." && name != "..")
            empty = false;
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return empty;
}

// One installed version of the product, and what lies around it with similar names.
class CInstallation {
public:
    // Works out the names and makes the two registry keys and the tools folder. The rest waits for
    // Prepare, whose ASSERTs return from the function and so cannot stand in a constructor.
    CInstallation()
        : name(testsupport::UniqueName("CorvE2E")),
          folder(ProgramFilesFolder() + "\\" + name),
          program(name + "App.exe"),
          decoyFolder(folder + "_decoy"),
          desktop(ShellFolder(CSIDL_DESKTOPDIRECTORY)),
          programsMenu(ShellFolder(CSIDL_PROGRAMS)),
          menuFolder(programsMenu + "\\" + name),
          desktopLink(desktop + "\\" + name + ".lnk"),
          decoyDesktopLink(desktop + "\\" + name + "_other.lnk"),
          decoyMenuLink(programsMenu + "\\" + name + "_other.lnk"),
          vendorKey("Software\\" + name),
          serviceKey(kServicesKey + name),
          vendorRegistry(HKEY_LOCAL_MACHINE, vendorKey),
          serviceRegistry(HKEY_LOCAL_MACHINE, serviceKey),
          tools("tools"),
          tool(name + "Tool.exe"),
          record(tools / "record.txt"),
          process_()
    {
    }

    ~CInstallation()
    {
        // The open file and the running program have to go first, because Windows would refuse to
        // delete either file while it is in use and RemoveTree would leave the folder behind.
        held.reset();
        // Null if Prepare stopped before the program was started. If the run has already ended the
        // process, the call to end it merely fails and the wait returns at once.
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            // TerminateProcess returns before the process is gone, and until then its program file
            // cannot be deleted.
            WaitForSingleObject(process_.hProcess, kProcessWaitMilliseconds);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        testsupport::RemoveTree(folder);
        testsupport::RemoveTree(decoyFolder);
        testsupport::RemoveTree(menuFolder);
        for (const std::string &link : {desktopLink, decoyDesktopLink, decoyMenuLink})
            DeleteFileA(link.c_str());
        HKEY run;
        // The Run key also belongs to the user's other programs, so only the two values made here
        // are taken out and the key stays.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) == 0) {
            RegDeleteValueA(run, (name + "_agent").c_str());
            RegDeleteValueA(run, (name + "_other").c_str());
            RegCloseKey(run);
        }
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
    }

    // A copy would close the same process handles and remove the same files a second time.
    CInstallation(const CInstallation &) = delete;
    CInstallation &operator=(const CInstallation &) = delete;

    // Everything on disk and in the registry, and the product's program running.
    void Prepare()
    {
        const std::string bin = testsupport::TestBinFolder();
        testsupport::MakeFolder(folder);
        // The copy has a name unique to this installation, so the kill_processes item, which goes
        // by module name, finds this process and not some other test's.
        ASSERT_TRUE(CopyFileA((bin + "\\SleepyProcess.exe").c_str(), (folder + "\\" + program).c_str(),
                              FALSE));
        WriteFile(folder + "\\core.dll", "core");
        // DeleteFileA refuses a read-only file, so core.dll can only go if the engine deals with
        // the attribute.
        SetFileAttributesA((folder + "\\core.dll").c_str(), FILE_ATTRIBUTE_READONLY);
        WriteFile(folder + "\\locked.dat", "in use");
        WriteFile(folder + "\\readme.txt", "readme");
        testsupport::MakeFolder(folder + "\\Data");
        testsupport::MakeFolder(folder + "\\Data\\cache");
        WriteFile(folder + "\\Data\\cache\\c.bin", "cache");
        testsupport::MakeFolder(folder + "\\Plugins");
        WriteFile(folder + "\\Plugins\\p.dll", "plugin");

        // The decoy's path begins with the whole path of the installation folder, so comparing
        // bare prefixes would take it for a part of it. Its core.dll repeats a file name from the
        // script.
        testsupport::MakeFolder(decoyFolder);
        WriteFile(decoyFolder + "\\Other.exe", "other");
        WriteFile(decoyFolder + "\\core.dll", "other core");

        ASSERT_FALSE(desktop.empty());
        ASSERT_FALSE(programsMenu.empty());
        testsupport::MakeFolder(menuFolder);
        ASSERT_TRUE(MakeShortcut(menuFolder + "\\" + name + ".lnk", folder + "\\" + program));
        ASSERT_TRUE(MakeShortcut(desktopLink, folder + "\\" + program));
        // Both decoy links lie in folders the script's shortcut items name, but they point at
        // Other.exe, so they stay only if the target is looked at.
        ASSERT_TRUE(MakeShortcut(decoyDesktopLink, decoyFolder + "\\Other.exe"));
        ASSERT_TRUE(MakeShortcut(decoyMenuLink, decoyFolder + "\\Other.exe"));

        vendorRegistry.MakeSubKey("Product\\Components");
        // Version 9's app_path reads this value. Version 8's names the key Product8, which is
        // never made.
        vendorRegistry.SetString("InstallDir", folder, "Product");
        vendorRegistry.SetString("InstallDir", decoyFolder, "Sibling");
        // These values are named by full path. The script's item gives core.dll with
        // rel_name="app_path", which must hit this one and leave the decoy's in the same key.
        vendorRegistry.SetString(folder + "\\core.dll", "1", "Shared");
        vendorRegistry.SetString(decoyFolder + "\\core.dll", "1", "Shared");
        serviceRegistry.SetString("ImagePath", folder + "\\" + program);
        SetString(HKEY_CURRENT_USER, kRunKey, name + "_agent", folder + "\\" + program);
        SetString(HKEY_CURRENT_USER, kRunKey, name + "_other", decoyFolder + "\\Other.exe");

        ASSERT_TRUE(CopyFileA((bin + "\\ExecToolProbe.exe").c_str(), (tools / tool).c_str(), FALSE));
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record.c_str());

        // Held from before the run, so that locked.dat cannot be deleted at once and has to be
        // queued for the restart.
        held.reset(new restartqueue::CHeldOpen(folder + "\\locked.dat"));
        ASSERT_TRUE(held->IsHeld());
        StartProgram();
        // Taken now because the folder has to exist to have a short path. QueuedInside needs it,
        // as it accepts queue entries in either form.
        shortFolder = restartqueue::ShortPath(folder);
    }

    // Version 9 is installed here; version 8, listed first, is not installed at all.
    std::string Script() const
    {
        // The tool and the end of the process come before the files, so the program's own file is
        // no longer in use when its item is reached. The last folder item has an empty name and so
        // means the installation folder itself, after the folders inside it. The registry items
        // write their roots in several ways: HKLM, HKEY_LOCAL_MACHINE and HKCU, once with forward
        // slashes.
        std::string branch =
            Section("exec_tools", "exec_tool",
                    "<tool tool_name=\"" + tool + "\" cmd_line=\"/remove " + name + "\" wait=\"yes\"/>") +
            Section("kill_processes", "kill_process", "<process target_name=\"" + program + "\"/>") +
            Section("special_files", "del_file",
                    "<file name=\"" + program + "\" path=\"app_path\"/>"
                    "<file name=\"core.dll\" path=\"app_path\"/>"
                    "<file name=\"locked.dat\" path=\"app_path\"/>"
                    "<file name=\"readme.txt\" path=\"app_path\"/>") +
            Section("special_folders", "del_folder",
                    "<folder name=\"Data\" path=\"app_path\"/>"
                    "<folder name=\"Plugins\" path=\"app_path\"/>"
                    "<folder name=\"" + name + "\" path=\"start_menu_programs\"/>"
                    "<folder name=\"\" path=\"app_path\"/>") +
            Section("shortcuts", "del_shortcut",
                    "<shortcut path=\"\" rel_shortcut=\"desktop_folder\" target_name=\"" + program +
                    "\" rel_target=\"app_path\"/>"
                    "<shortcut path=\"\" rel_shortcut=\"start_menu_programs\" target_name=\"" + program +
                    "\" rel_target=\"app_path\"/>") +
            Section("reg_keys", "del_regkey",
                    "<key name=\"HKLM\\" + vendorKey + "\\Product\"/>"
                    "<key name=\"HKEY_LOCAL_MACHINE\\" + serviceKey + "\"/>") +
            Section("reg_values", "del_regvalue",
                    "<value key_path=\"HKCU\\" + std::string(kRunKey) + "\" name=\"" + name + "_agent\"/>"
                    "<value key_path=\"HKLM/" + vendorKey + "/Shared\" name=\"core.dll\" rel_name=\"app_path\"/>");
        // Both system branches of version 9 carry the same items, so the test expects the same
        // work on either family. Version 8 has sections without items, which still count as
        // walked.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><corvantis_uninstall>"
               "<version_list><version8>Corvantis v.8.x</version8>"
               "<version9>Corvantis v.9.x</version9></version_list>"
               "<version8><app_path key=\"HKLM\\" + vendorKey + "\\Product8\" name=\"InstallDir\"/>"
               "<install_folder name=\"" + name + "_v8\"/></version8>"
               "<version9><app_path key=\"HKLM\\" + vendorKey + "\\Product\" name=\"InstallDir\"/>"
               "<install_folder name=\"" + name + "\"/></version9>"
               "<uninstall_information>"
               "<version8><win_nt>" + EmptySections() + "</win_nt><win_9x>" + EmptySections() +
               "</win_9x></version8>"
               "<version9><win_nt>" + branch + "</win_nt><win_9x>" + branch + "</win_9x></version9>"
               "</uninstall_information></corvantis_uninstall>";
    }

    bool ProgramEnded() const
    {
        // A process handle is signalled once its process has ended, so this is true at once for
        // one already gone and false if it still runs after ten seconds.
        return WaitForSingleObject(process_.hProcess, kProcessWaitMilliseconds) == WAIT_OBJECT_0;
    }

    // The queued removals that lie in the installation folder, or are that folder.
    std::vector<std::string> QueuedInside() const
    {
        std::vector<std::string> inside;
        for (const std::string &entry : restartqueue::QueuedDeletes()) {
            std::string path = Lower(WithoutTrailingSeparator(entry));
            // With c:\p\x as base, c:\p\x itself and c:\p\x\locked.dat match, while c:\p\x_decoy
            // does not, because the separator is part of what is compared.
            for (const std::string &base : {Lower(folder), Lower(shortFolder)})
                if (path == base || path.compare(0, base.size() + 1, base + "\\") == 0) {
                    // A fixed mark replaces the base, so the expected list can be written without
                    // the unique name or the form of the path: c:\p\x\locked.dat becomes
                    // <folder>\locked.dat.
                    inside.push_back("<folder>" + path.substr(base.size()));
                    // Without this an entry would be listed twice whenever the short path equals
                    // the long one.
                    break;
                }
        }
        return inside;
    }

    // What lies around the installation, with names close to its own.
    void ExpectSurroundingsUntouched() const
    {
        // The text is read back, not just the file's presence, so a decoy that was emptied or
        // overwritten would show too.
        EXPECT_EQ("other", testsupport::ReadFile(decoyFolder + "\\Other.exe"));
        EXPECT_EQ("other core", testsupport::ReadFile(decoyFolder + "\\core.dll"));
        EXPECT_TRUE(Exists(decoyDesktopLink));
        EXPECT_TRUE(Exists(decoyMenuLink));
        EXPECT_TRUE(Exists(programsMenu));
        EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, vendorKey + "\\Sibling", "InstallDir"));
        EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, vendorKey + "\\Shared", decoyFolder + "\\core.dll"));
        EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, name + "_other"));
    }

    // The order of these members matters: they are initialized from top to bottom, and later ones
    // are built from earlier ones, such as folder from name and the registry keys from their
    // paths.
    const std::string name;
    const std::string folder;
    const std::string program;
    const std::string decoyFolder;
    const std::string desktop;
    const std::string programsMenu;
    const std::string menuFolder;
    const std::string desktopLink;
    const std::string decoyDesktopLink;
    const std::string decoyMenuLink;
    const std::string vendorKey;
    const std::string serviceKey;
    // Made with the installation, and removed with whatever the run left of them.
    const testsupport::ScratchKey vendorRegistry;
    const testsupport::ScratchKey serviceRegistry;
    const testsupport::ScratchFolder tools;
    const std::string tool;
    const std::string record;
    std::string shortFolder;
    std::unique_ptr<restartqueue::CHeldOpen> held;

private:
    static void SetString(HKEY root, const std::string &subKey, const std::string &value,
                          const std::string &text)
    {
        HKEY key;
        if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_SET_VALUE, &key) != 0)
            return;
        // The size counts the closing zero, which belongs to the data of a REG_SZ value.
        RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }

    void StartProgram()
    {
        std::string event = name + "_ready";
        // Made before the program starts, which gets the event's name as its argument, so it is
        // there to be signalled. It is of the manual kind and starts unset.
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        ASSERT_NE(nullptr, ready);
        bool started = testsupport::StartProcess(
            "\"" + folder + "\\" + program + "\" " + event, process_);
        // If the program did not start there is nothing to wait for, and WAIT_FAILED gives waited
        // a value that cannot pass for success.
        DWORD waited = started ? WaitForSingleObject(ready, kProcessWaitMilliseconds) : WAIT_FAILED;
        // Closed before the ASSERTs, since a failing one returns and would leave the handle open.
        CloseHandle(ready);
        ASSERT_TRUE(started);
        ASSERT_EQ(WAIT_OBJECT_0, waited);
    }

    // Zeroed by the constructor, so that the destructor can tell whether a program was started.
    PROCESS_INFORMATION process_;
};

TEST(UninstallEndToEnd, TheInstallationGoesAndNothingAroundIt)
{
    // Declared first so that it goes last: locals are destroyed in reverse order, after the engine
    // and the installation.
    restartqueue::CWininitBackup wininit;
    CInstallation installation;
    // An ASSERT that fails inside Prepare returns only from Prepare, so the test needs this to
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(installation.Prepare());

    CRecordingEngine run;
    run.engine.SetToolsFolder((installation.tools.Path() + "\\").c_str());
    ASSERT_EQ(1, run.Load(installation.Script())) << run.engine.GetErrorText();
    EXPECT_EQ(1, run.RunAndUnload());

    // The installed version is processed first although the script lists version 8 before it. All
    // phases are 1 even for version 9, whose locked file could only be queued.
    EXPECT_EQ(Concatenate(VersionRows("Corvantis v.9.x", 1, AllPhases(1)),
                          VersionRows("Corvantis v.8.x", 0, AllPhases(1))),
              run.rows);
    // Follows from locked.dat, which could not be deleted during the run.
    EXPECT_EQ(1, run.engine.restartNeeded);
    // The version processed last, which is not installed, left its own guess behind.
    EXPECT_EQ(ProgramFilesFolder() + "\\" + installation.name + "_v8", run.engine.operations.appPath);

    // The tool ran from the tools folder with its arguments, and was waited for.
    std::string record = testsupport::ReadFile(installation.record);
    EXPECT_EQ("\"" + (installation.tools / installation.tool) + "\" /remove " + installation.name,
              record.substr(0, record.find('\n')));
    EXPECT_TRUE(Exists(installation.record + ".done"));
    EXPECT_TRUE(installation.ProgramEnded());

    // Gone at once: everything but the file in use and the folder holding it.
    const std::string &folder = installation.folder;
    for (const char *name : {"core.dll", "readme.txt", "Data", "Plugins"})
        EXPECT_FALSE(Exists(folder + "\\" + name)) << name;
    EXPECT_FALSE(Exists(folder + "\\" + installation.program));
    // Still there because it is held open, and it keeps its folder from being removed.
    EXPECT_TRUE(Exists(folder + "\\locked.dat"));
    EXPECT_FALSE(Exists(installation.menuFolder));
    EXPECT_FALSE(Exists(installation.desktopLink));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, installation.vendorKey + "\\Product"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, installation.serviceKey));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKey, installation.name + "_agent"));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, installation.vendorKey + "\\Shared",
                             folder + "\\core.dll"));
    installation.ExpectSurroundingsUntouched();

    // Queued: the file in use, once by its own item and once more by the walk through the
    // installation folder, then the folder it keeps from going.
    EXPECT_EQ((std::vector<std::string>{"<folder>\\locked.dat", "<folder>\\locked.dat", "<folder>"}),
              installation.QueuedInside());

    // Has to come before the restart, or the queued removal would meet the same open file as the
    // run did.
    installation.held->Release();
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(folder + "\\locked.dat"));
    // Wine carries out the "NUL=" entries of wininit.ini for files only: on the 9x family the
    // emptied folder itself stays behind under Wine.
    if (run.engine.operations.platformId == VER_PLATFORM_WIN32_NT) {
        EXPECT_FALSE(Exists(folder));
    } else {
        // Also fails if the folder is missing, as FolderIsEmpty gives false then.
        EXPECT_TRUE(FolderIsEmpty(folder));
    }
    // Entries that were carried out must not stay queued for a later restart.
    EXPECT_TRUE(installation.QueuedInside().empty());
    installation.ExpectSurroundingsUntouched();
}

}  // namespace
