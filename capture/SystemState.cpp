// Shortcuts, processes and the restart queue, each gathered in full before it is written,
// since none is listed in path order and none is large.
#include "SystemState.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "OwnedHandles.h"
#include "ProcessLibraries.h"
#include "RegistryReader.h"
#include "RestartQueueFormat.h"
#include "ShellLinkReader.h"
#include "SnapshotLines.h"
#include "SnapshotWriter.h"
#include "SystemProcesses.h"
#include "WindowsVersion.h"

namespace {

// Writes the shortcut, process and restart sections of a snapshot. Each of the three writing
// functions collects pairs in a PathPairs list and passes it to SortAndWrite, which orders them
// and hands them to the shared CSnapshotWriter with an empty name. What cannot be read goes to the
// writer's error list as it is met, ahead of the section's entries. ShortcutFolders stands apart:
// it only builds a folder list of the kind WriteShortcuts takes.
typedef BOOL(WINAPI *SpecialFolderFn)(HWND, LPSTR, int, BOOL);

typedef std::vector<std::pair<std::string, std::string>> PathPairs;

// Sorts the caller's list in place. The second string decides between equal paths, so the order
// does not depend on how the system listed them; without it, two renames of one source could swap
// places between snapshots.
void SortAndWrite(PathPairs &entries, const char *section, CSnapshotWriter &writer)
{
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<std::string, std::string> &left,
                 const std::pair<std::string, std::string> &right) {
                  int byPath = ComparePaths(left.first, right.first);
                  return byPath != 0 ? byPath < 0 : left.second < right.second;
              });
    for (const auto &entry : entries)
        writer.Entry(section, entry.first, "", EscapedField(entry.second));
}

bool IsShortcutName(const std::string &name)
{
    // More than four characters are asked for, so "a.lnk" passes and a file named just ".lnk" does
    // not; the test also keeps the start given to substr from wrapping below zero.
    return name.size() > 4 && CompareNames(name.substr(name.size() - 4), ".lnk") == 0;
}

// Calls itself for each subfolder and adds to the one list, so the sort at the end covers the
// whole tree. An unreadable folder costs only its own branch.
void GatherShortcuts(CShellLinkReader &reader, const std::string &folder, PathPairs &found,
                     CSnapshotWriter &writer)
{
    WIN32_FIND_DATAA data;
    COwnedListing listing(FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!listing.Valid()) {
        // The error is taken before any other call can overwrite it. A folder that is missing or
        // has no match counts as holding no shortcuts, not as an error.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            writer.Error("shortcut", folder, error);
        return;
    }
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A directory that is a reparse point is not entered: a junction to one of its own
            // parents would otherwise make the recursion go round.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                GatherShortcuts(reader, path, found, writer);
            continue;
        }
        if (!IsShortcutName(name))
            continue;
        char target[MAX_PATH] = "";
        HRESULT loaded = reader.Load(path.c_str());
        // GetPath is asked only after a successful load. A failure is reported with the load's own
        // code, or E_FAIL when only the target could not be had, and the shortcut is still listed
        // with an empty target, so its presence is not lost.
        if (FAILED(loaded) || FAILED(reader.GetPath(target))) {
            writer.Error("shortcut", path, static_cast<DWORD>(FAILED(loaded) ? loaded : E_FAIL));
            target[0] = '\0';
        }
        found.push_back(std::make_pair(path, std::string(target)));
    } while (FindNextFileA(listing.Get(), &data));
}

// A process's program path: from its first module where the process is of this program's
// width, else from the process status library as a device path named by its drive.
std::string ProgramPath(const ToolhelpFunctions &toolhelp, const PROCESSENTRY32 &process)
{
    COwnedHandle modules(toolhelp.createSnapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
    if (modules.Valid()) {
        MODULEENTRY32 module;
        // The toolhelp calls refuse a structure whose dwSize is not set beforehand.
        module.dwSize = sizeof module;
        if (toolhelp.moduleFirst(modules.Get(), &module))
            return module.szExePath;
    }
    if (IsNtFamily()) {
        CProcessStatusLibrary psapi;
        COwnedHandle opened(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process.th32ProcessID));
        char image[MAX_PATH] = "";
        // Each condition guards the next: no call without an open process, nor through a function
        // the library lacks. Any failure here, or a device path without a drive, falls through to
        // the bare file name.
        if (opened.Valid() && psapi.imageFileName != nullptr &&
            psapi.imageFileName(opened.Get(), image, MAX_PATH) != 0) {
            std::string drivePath = DrivePathOfDevicePath(image);
            if (!drivePath.empty())
                return drivePath;
        }
    }
    return process.szExeFile;
}

}  // namespace

std::vector<std::string> ShortcutFolders()
{
    static const int kFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                                   CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU};
    std::vector<std::string> folders;
    CLoadedLibrary shell("SHELL32.DLL");
    // Looked up at run time, so a SHELL32 without the function gives an empty list instead of a
    // program that does not start.
    SpecialFolderFn specialFolder =
        shell.Get() != nullptr
            ? LookupFunction<SpecialFolderFn>(shell.Get(), "SHGetSpecialFolderPathA")
            : nullptr;
    if (specialFolder == nullptr)
        return folders;
    for (int folder : kFolders) {
        char path[MAX_PATH] = "";
        // The final FALSE asks the shell not to create a missing folder, so taking a snapshot does
        // not change what it records.
        if (!specialFolder(nullptr, path, folder, FALSE) || path[0] == '\0')
            continue;
        std::string found = path;
        // The common folders are the account's own on the 9x family without profiles.
        bool seen = false;
        for (const std::string &other : folders)
            seen = seen || CompareNames(other, found) == 0;
        if (!seen)
            folders.push_back(found);
    }
    return folders;
}

void WriteShortcuts(const std::vector<std::string> &folders, CSnapshotWriter &writer)
{
    CShellLinkReader reader;
    if (FAILED(reader.Failure())) {
        writer.Error("shortcut", "", static_cast<DWORD>(reader.Failure()));
        return;
    }
    PathPairs found;
    for (const std::string &folder : folders)
        GatherShortcuts(reader, folder, found, writer);
    SortAndWrite(found, "shortcut", writer);
}

void WriteProcesses(CSnapshotWriter &writer)
{
    // KERNEL32 is loaded in every Windows process, so its handle is borrowed here and not
    // released.
    ToolhelpFunctions toolhelp = LookupToolhelp(GetModuleHandleA("KERNEL32.DLL"));
    if (!toolhelp.Complete()) {
        writer.Error("process", "", ERROR_CALL_NOT_IMPLEMENTED);
        return;
    }
    COwnedHandle processes(toolhelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!processes.Valid()) {
        writer.Error("process", "", GetLastError());
        return;
    }
    PathPairs found;
    PROCESSENTRY32 process;
    process.dwSize = sizeof process;
    // The second string stays empty. Two instances of one program give two equal pairs, and both
    // are written, since nothing removes duplicates.
    for (BOOL more = toolhelp.processFirst(processes.Get(), &process); more;
         more = toolhelp.processNext(processes.Get(), &process))
        found.push_back(std::make_pair(ProgramPath(toolhelp, process), std::string()));
    SortAndWrite(found, "process", writer);
}

void WriteRestartQueue(CSnapshotWriter &writer)
{
    PathPairs found;
    if (IsNtFamily()) {
        COwnedKey key;
        LONG opened = OpenRegistryKey(HKEY_LOCAL_MACHINE, kSessionManagerKey, KEY_QUERY_VALUE, key);
        DWORD type = REG_NONE;
        std::string data;
        // A failure to open the key is carried into read, so one test below covers both steps. A
        // value that is not found means that nothing is queued and is not reported.
        LONG read = opened == ERROR_SUCCESS
                        ? ReadValueData(key.Get(), kPendingRenamesValue, type, data)
                        : opened;
        if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND)
            writer.Error("restart", kSessionManagerKey, static_cast<DWORD>(read));
        std::vector<std::string> strings = MultiStrings(data);
        // The strings come in twos, source then target, with an empty target for a deletion. Of
        // five strings, indexes 0 and 2 start pairs and the odd last one is dropped. An empty
        // source is skipped but still counts as a place, so the later pairs keep their step.
        for (size_t index = 0; index + 1 < strings.size(); index += 2)
            if (!strings[index].empty())
                found.push_back(std::make_pair(strings[index], strings[index + 1]));
    } else {
        std::string file;
        DWORD error = 0;
        if (!WininitPath(file, error)) {
            writer.Error("restart", "wininit.ini", error);
            return;
        }
        // The section's lines are "target=source", NUL as the target of a deletion.
        std::vector<char> section(32768);
        DWORD size = GetPrivateProfileSectionA("rename", section.data(),
                                               static_cast<DWORD>(section.size()), file.c_str());
        // The buffer holds lines that each end in a null, and size leaves out the closing one.
        // "NUL=C:\a.tmp" has 12 characters, so the next line starts 13 further on; it is stored as
        // C:\a.tmp with target NUL, source first as in the other branch.
        for (DWORD start = 0; start < size;) {
            std::string line = section.data() + start;
            start += static_cast<DWORD>(line.size()) + 1;
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                found.push_back(std::make_pair(line.substr(equals + 1), line.substr(0, equals)));
        }
    }
    SortAndWrite(found, "restart", writer);
}
