// The uninstall without its window, for the demo: builds an installation of Corvantis 9 and 8
// as config.xml describes them, runs the engine on the config.xml beside this program, and
// prints the status rows, what went, and what waits for the restart.
//
// Corvantis 9 is registered under its registry key; Corvantis 8 sits in its usual folder
// without one, so its path row reads "Failed" and the script's folder name is used instead;
// Corvantis 7 is not installed. One file of version 9 is held open during the run, as a
// program using it would, so it and its folder wait for the restart.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "EngineHarness.h"
#include "RestartQueue.h"
#include "UninstallEngine.h"

namespace {

// Runs a whole uninstall in a console: it installs two demo versions, holds one file open, lets
// the engine work through the script, and then reports. Status rows are printed while the engine
// runs, through PrintRow; the list of removed items is made afterwards, by Removed, from the
// captured diagnostic log. The capture therefore has to exist before the script is loaded and
// outlive the report. The constant limits how long StartProgram waits for the demo program to
// signal.
const DWORD kStartWaitMilliseconds = 10000;

// Keeps the trailing backslash, so file names can be appended directly: "C:\demo\EngineDemo.exe"
// gives "C:\demo\".
std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path)))
        return std::string();
    return path;
}

void MakeFolders(const std::string &path)
{
    // Creates the parents from the top down, since CreateDirectoryA makes one level at a time.
    // Position 3 lies just behind a drive root like "C:\"; existing folders fail harmlessly and
    // the loop goes on.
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
    // The length handed over counts the closing zero as well, as string data in the registry
    // requires.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

// Starts a copy of the sleeping helper as the product's program and waits until it runs.
bool StartProgram(const std::string &program)
{
    // Created before the process, which looks the event up by name and ends at once if it is
    // missing. It is manual-reset, so the signal stays set even if it comes before the wait
    // begins.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "CorvantisDemoReady");
    std::string command = "\"" + program + "\" CorvantisDemoReady";
    // CreateProcess takes a writable command line, so the string is copied into a buffer with its
    // own terminator. The quotes keep a path with blanks, such as one below "Program Files",
    // together as the first argument.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process) != FALSE;
    if (started) {
        // Only the event is waited for, so a program that ends early without signalling still
        // costs the full ten seconds and yields false. Closing the two handles afterwards does not
        // stop the program.
        started = WaitForSingleObject(ready, kStartWaitMilliseconds) == WAIT_OBJECT_0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(ready);
    return started;
}

// One version's files, folders, shortcuts and registry entries; 9 also gets its running
// program and its registry key.
void Install(int version, const std::string &programFolder)
{
    const std::string n = std::to_string(version);
    const std::string app = enginetest::ProgramFilesFolder() + "\\Corvantis\\Corvantis " + n;
    MakeFolders(app + "\\Data");
    MakeFolders(app + "\\Plugins");
    MakeFolders(app + "\\Logs");
    // The sleeping helper poses as the product's program; the files written below hold only a line
    // of text and cannot run.
    CopyFileA((programFolder + "SleepyProcess.exe").c_str(), (app + "\\Corvantis.exe").c_str(),
              FALSE);
    for (const char *name : {"CvAgent.exe", "CvTray.exe", "CvCore.dll", "CvShell.dll",
                             "Corvantis.chm", "License.txt", "Data\\settings.ini",
                             "Plugins\\export.dll", "Logs\\today.log"})
        testsupport::WriteFile(app + "\\" + name, "Corvantis " + n);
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
        enginetest::MakeShortcut(menu + "\\Corvantis " + n + ".lnk", app + "\\Corvantis.exe");
    }
    enginetest::MakeShortcut(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Corvantis " + n +
                                 ".lnk",
                             app + "\\Corvantis.exe");

    const std::string windowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Comes after the copy of Corvantis.exe, which StartProgram needs. Without this InstallDir
    // value, version 8 has no registered path.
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

// Status callback for the engine; it needs no context and ignores the pointer. The column is 7
// wide so that the texts after "Ok" and "Failed" line up.
int PrintRow(const char *text, int ok, void *)
{
    printf("  %-7s %s\n", ok ? "Ok" : "Failed", text);
    return 0;
}

// What the diagnostic log says went for good.
std::vector<std::string> Removed(const testsupport::TraceCapture &trace)
{
    // A log line counts when it has both the start and the end of an entry. The texts must match
    // the log letter for letter, "Succeded" included; an empty end accepts any ending.
    static const struct {
        const char *start;
        const char *end;
        const char *label;
    } kRemovals[] = {
        {"Succeeded deleting ", "", "file     "},
        {"Succeded deleting empty dir ", "", "folder   "},
        {"DelRegKey ", " returned 0", "key      "},
        {"DelRegValue ", " returned 0", "value    "},
    };
    std::vector<std::string> removed;
    for (const std::string &line : trace.Lines())
        for (const auto &removal : kRemovals) {
            size_t start = strlen(removal.start);
            size_t end = strlen(removal.end);
            // The length test leaves at least one character for the name and keeps the subtraction
            // below from wrapping. "DelRegKey Software\X returned 0" loses 10 characters in front
            // and 11 behind and becomes "key      Software\X"; with " returned 10" it would not
            // match.
            if (line.size() > start + end && line.compare(0, start, removal.start) == 0 &&
                line.compare(line.size() - end, end, removal.end) == 0)
                removed.push_back(removal.label + line.substr(start, line.size() - start - end));
        }
    return removed;
}

}  // namespace

int main()
{
    const std::string folder = ProgramFolder();
    // The probe stands in for a tool named CvUnregister.exe, in the folder given to the engine as
    // its tools folder. Child processes inherit the variable set next, without which the probe
    // exits with 3 and records nothing.
    CopyFileA((folder + "ExecToolProbe.exe").c_str(), (folder + "CvUnregister.exe").c_str(),
              FALSE);
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", (folder + "CvUnregister.txt").c_str());

    printf("Installing Corvantis 9 (registered) and Corvantis 8 (unregistered, usual folder)\n");
    Install(9, folder);
    Install(8, folder);
    std::string inUse = enginetest::ProgramFilesFolder() + "\\Corvantis\\Corvantis 9\\CvShell.dll";
    // A pointer, so that the file can be released before main ends, yet stays open throughout the
    // run.
    std::unique_ptr<restartqueue::CHeldOpen> held(new restartqueue::CHeldOpen(inUse));
    printf("Holding %s open, as a program using it would\n\n", inUse.c_str());

    CUninstallEngine engine;
    int context = 0;
    engine.SetStatusCallback(&PrintRow, &context);
    engine.SetToolsFolder(folder.c_str());
    // Constructed ahead of LoadScript and Run so that their log lines are there for Removed to
    // read.
    testsupport::TraceCapture trace;
    if (!engine.LoadScript((folder + "config.xml").c_str())) {
        printf("ERROR: %s\n", engine.GetErrorText());
        return 1;
    }
    printf("  %-7s %s\n", "Ok", "Loaded configuration file");
    int ok = engine.Run();
    engine.UnloadScript();
    held.reset();
    // The temporary string with the error text lives until printf has returned, so the pointer
    // taken from it stays valid.
    printf("\n%s\n", ok ? "Uninstall finished successfully"
                        : ("Uninstall finished with errors: " + std::string(engine.GetErrorText()))
                              .c_str());

    printf("\nRemoved:\n");
    for (const std::string &line : Removed(trace))
        printf("  %s\n", line.c_str());
    printf("\nWaits for the restart:\n");
    for (const std::string &path : restartqueue::QueuedDeletes())
        printf("  %s\n", path.c_str());
    printf("\n%s\n", engine.restartNeeded ? "A restart is needed to finish the uninstall."
                                          : "No restart is needed.");
    // The exit code follows the result of Run alone; a pending restart does not change it.
    return ok ? 0 : 1;
}
