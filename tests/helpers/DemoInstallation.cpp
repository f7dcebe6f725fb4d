// The demo installation: files below Program Files and the system folders, shortcuts, and the
// registry entries config.xml names.
#include "DemoInstallation.h"

#include <windows.h>

#include <shlobj.h>

#include <vector>

#include "EngineHarness.h"

namespace demo {

namespace {

// Builds one version's traces on the machine: folders and files first, then the shortcuts to them,
// then the registry entries that repeat the same paths. Install does this through the helpers
// before it and returns nothing, so a failed step is not reported to the caller. The version
// number goes into the names, which lets two versions stand side by side. The constant bounds the
// wait in StartProgram: a program that never signals delays Install by ten seconds instead of
// blocking it.
const DWORD kStartWaitMilliseconds = 10000;

// The flag has the system create a missing folder, so callers can write below the result at once.
// Failure gives an empty string.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path)))
        return std::string();
    return path;
}

void MakeFolders(const std::string &path)
{
    // The search starts at index 3 to step over a drive root such as "C:\". For "C:\Program
    // Files\Corvantis" the loop creates "C:\Program Files", and the call after it the whole path.
    // A folder that already exists only makes CreateDirectoryA fail, which is ignored, so paths
    // may share parents.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void SetString(HKEY root, const std::string &subKey, const std::string &name,
               const std::string &text)
{
    HKEY key;
    if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // REG_SZ data includes its terminating zero, hence the added 1: "en" is stored as 3 bytes. An
    // empty name sets the key's default value.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

// Starts a copy of the sleeping helper as the product's program and waits until it runs.
bool StartProgram(const std::string &program)
{
    // The event must exist before the process starts, because the helper only opens it by name and
    // exits with 3 when it is not there.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "CorvantisDemoReady");
    PROCESS_INFORMATION process = {};
    bool started = testsupport::StartProcess("\"" + program + "\" CorvantisDemoReady", process);
    if (started) {
        started = WaitForSingleObject(ready, kStartWaitMilliseconds) == WAIT_OBJECT_0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(ready);
    return started;
}

}  // namespace

// One version's files, folders, shortcuts and registry entries; 9 also gets its running
// program and its registry key.
void Install(int version, const std::string &programFolder)
{
    const std::string n = std::to_string(version);
    const std::string app = testsupport::ProgramFilesFolder() + "\\Corvantis\\Corvantis " + n;
    MakeFolders(app + "\\Data");
    MakeFolders(app + "\\Plugins");
    MakeFolders(app + "\\Logs");
    CopyFileA((programFolder + "SleepyProcess.exe").c_str(), (app + "\\Corvantis.exe").c_str(),
              FALSE);
    for (const char *name : {"CvAgent.exe", "CvTray.exe", "CvCore.dll", "CvShell.dll",
                             "Corvantis.chm", "License.txt", "Data\\settings.ini",
                             "Plugins\\export.dll", "Logs\\today.log"})
        testsupport::WriteFile(app + "\\" + name, "Corvantis " + n);
    // DeleteFile refuses a read-only file, so removing this one takes clearing the attribute
    // first.
    SetFileAttributesA((app + "\\CvCore.dll").c_str(), FILE_ATTRIBUTE_READONLY);

    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    testsupport::WriteFile(std::string(system) + "\\cvhook" + n + ".dll", "hook");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    testsupport::WriteFile(std::string(windows) + "\\Corvantis" + n + ".ini", "[Corvantis]");
    std::string shared = ShellFolder(CSIDL_PROGRAM_FILES_COMMON) + "\\Corvantis\\Shared " + n;
    MakeFolders(shared);
    testsupport::WriteFile(shared + "\\cvshared.dll", "shared");

    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        std::string menu = ShellFolder(csidl) + "\\Corvantis " + n;
        MakeFolders(menu);
        testsupport::MakeShortcut(menu + "\\Corvantis " + n + ".lnk", app + "\\Corvantis.exe");
    }
    testsupport::MakeShortcut(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Corvantis " + n +
                                 ".lnk",
                             app + "\\Corvantis.exe");

    const std::string windowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // The program is started only here, after its file was copied above. Version 8 gets no
    // InstallDir value to be found by.
    if (version == 9) {
        SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Corvantis\\9.0", "InstallDir", app);
        StartProgram(app + "\\Corvantis.exe");
    }
    SetString(HKEY_CURRENT_USER, "Software\\Corvantis\\Corvantis\\" + n + ".0", "Language", "en");
    SetString(HKEY_LOCAL_MACHINE, windowsKey + "\\Uninstall\\Corvantis " + n, "DisplayName",
              "Corvantis " + n);
    SetString(HKEY_CLASSES_ROOT, "Corvantis.Document." + n, "", "Corvantis document");
    SetString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\CvAgent" + n,
              "ImagePath", app + "\\CvAgent.exe");
    SetString(HKEY_LOCAL_MACHINE, windowsKey + "\\Run", "Corvantis Agent " + n,
              app + "\\CvAgent.exe");
    SetString(HKEY_CURRENT_USER, windowsKey + "\\Run", "Corvantis Tray " + n,
              app + "\\CvTray.exe");
    SetString(HKEY_LOCAL_MACHINE, windowsKey + "\\SharedDLLs", app + "\\CvCore.dll", "1");
}

}  // namespace demo
