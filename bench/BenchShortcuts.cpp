// The machine of the shortcut benchmark and its floor: other programs' shortcuts in nested
// start menu folders (which can be moved aside and back), the sample script's product with
// its own shortcuts on both desktops and in both start menus, and the time of reading every
// shortcut the script's searches meet once, through one apartment and one shell-link object.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchClock.h"

namespace {

// The folders the sample script searches, the two start menus first.
const int kSearchedFolders[] = {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS,
                                CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY};
const char kForeignPrefix[] = "Bench Vendor ";
const char kHidden[] = "C:\\bench\\hidden";

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) {
        fprintf(stderr, "no shell folder %#x\n", static_cast<unsigned>(csidl));
        exit(1);
    }
    return path;
}

void MakeFolders(const std::string &path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void WriteSmallFile(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    DWORD written = 0;
    WriteFile(file, "MZ", 2, &written, nullptr);
    CloseHandle(file);
}

// One shell-link object for every shortcut this program writes, in the caller's apartment.
class CShortcutWriter {
public:
    CShortcutWriter() : link_(nullptr), file_(nullptr)
    {
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, reinterpret_cast<void **>(&link_))) ||
            FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file_)))) {
            fprintf(stderr, "no shell-link object\n");
            exit(1);
        }
    }
    ~CShortcutWriter()
    {
        file_->Release();
        link_->Release();
    }
    CShortcutWriter(const CShortcutWriter &) = delete;
    CShortcutWriter &operator=(const CShortcutWriter &) = delete;

    void Write(const std::string &shortcut, const std::string &target)
    {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, shortcut.c_str(), -1, wide, MAX_PATH);
        if (FAILED(link_->SetPath(target.c_str())) || FAILED(file_->Save(wide, TRUE))) {
            fprintf(stderr, "cannot save %s\n", shortcut.c_str());
            exit(1);
        }
    }

private:
    IShellLinkA *link_;
    IPersistFile *file_;
};

// count shortcuts to programs of their own, 20 to a vendor, in folders two and three deep.
int MakeForeign(CShortcutWriter &writer, int csidl, const char *menuName, int count)
{
    std::string menu = ShellFolder(csidl);
    std::string programs = ShellFolder(CSIDL_PROGRAM_FILES);
    for (int i = 0; i < count; ++i) {
        char vendor[64];
        char suite[64];
        char name[64];
        snprintf(vendor, sizeof vendor, "%s%s %02d", kForeignPrefix, menuName, i / 20);
        snprintf(suite, sizeof suite, "%s\\Suite %d%s", vendor, i / 5 % 4,
                 i % 2 == 1 ? "\\Tools" : "");
        snprintf(name, sizeof name, "Program %03d", i);
        MakeFolders(menu + "\\" + suite);
        MakeFolders(programs + "\\" + suite);
        std::string target = programs + "\\" + suite + "\\" + name + ".exe";
        WriteSmallFile(target);
        writer.Write(menu + "\\" + suite + "\\" + name + ".lnk", target);
    }
    return count;
}

// The three versions' folders and files as config.xml names them, 9 registered, and their
// shortcuts: on both desktops, in their start menu folders, and at the top of both menus.
int MakeProduct(CShortcutWriter &writer)
{
    int shortcuts = 0;
    for (int version = 7; version <= 9; ++version) {
        std::string n = std::to_string(version);
        std::string app = ShellFolder(CSIDL_PROGRAM_FILES) + "\\Corvantis\\Corvantis " + n;
        for (const char *folder : {"\\Data", "\\Plugins", "\\Logs"})
            MakeFolders(app + folder);
        for (const char *file : {"Corvantis.exe", "CvAgent.exe", "CvTray.exe", "CvCore.dll",
                                 "CvShell.dll", "Corvantis.chm", "License.txt",
                                 "Data\\settings.ini", "Plugins\\export.dll", "Logs\\today.log"})
            WriteSmallFile(app + "\\" + file);
        std::string program = app + "\\Corvantis.exe";
        for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
            std::string menu = ShellFolder(csidl);
            MakeFolders(menu + "\\Corvantis " + n);
            writer.Write(menu + "\\Corvantis " + n + "\\Corvantis " + n + ".lnk", program);
            writer.Write(menu + "\\Corvantis " + n + ".lnk", program);
            shortcuts += 2;
        }
        for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY}) {
            writer.Write(ShellFolder(csidl) + "\\Corvantis " + n + ".lnk", program);
            ++shortcuts;
        }
        if (version == 9) {
            HKEY key;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Corvantis\\9.0", 0,
                                nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr) == ERROR_SUCCESS) {
                RegSetValueExA(key, "InstallDir", 0, REG_SZ,
                               reinterpret_cast<const BYTE *>(app.c_str()),
                               static_cast<DWORD>(app.size() + 1));
                RegCloseKey(key);
            }
        }
    }
    return shortcuts;
}

// Moves the other programs' vendor folders out of both start menus (show: back in).
int MoveForeign(bool show)
{
    int moved = 0;
    const char *places[] = {"\\common", "\\user"};
    for (int menu = 0; menu < 2; ++menu) {
        std::string inMenu = ShellFolder(kSearchedFolders[menu]);
        std::string aside = std::string(kHidden) + places[menu];
        MakeFolders(aside);
        std::string from = show ? aside : inMenu;
        std::string to = show ? inMenu : aside;
        WIN32_FIND_DATAA entry;
        HANDLE listing = FindFirstFileA((from + "\\" + kForeignPrefix + "*").c_str(), &entry);
        if (listing == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::string name = entry.cFileName;
            if (MoveFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str()))
                ++moved;
        } while (FindNextFileA(listing, &entry));
        FindClose(listing);
    }
    return moved;
}

// Every .lnk below the folder, through the one object: counts them and those leading to
// a file whose path ends with end (when end is given).
void ReadBelow(IShellLinkA *link, IPersistFile *file, const std::string &folder,
               const char *end, int &read, int &ending)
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
            ReadBelow(link, file, path, end, read, ending);
            continue;
        }
        if (name.size() < 4 || lstrcmpiA(name.c_str() + name.size() - 4, ".lnk") != 0)
            continue;
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char target[MAX_PATH] = "";
        WIN32_FIND_DATAA data;
        if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
            SUCCEEDED(link->GetPath(target, MAX_PATH, &data, 0))) {
            ++read;
            size_t length = strlen(target);
            size_t endLength = end != nullptr ? strlen(end) : 0;
            if (end != nullptr && length >= endLength &&
                lstrcmpiA(target + length - endLength, end) == 0)
                ++ending;
        }
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
}

// Reads every shortcut of the searched folders once: timed, it is the floor; untimed, it tells
// how many lead to the product's program and how many elsewhere.
int ReadAll(bool timed)
{
    double start = NowMilliseconds();
    HRESULT entered = CoInitialize(nullptr);
    IShellLinkA *link = nullptr;
    IPersistFile *file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        fprintf(stderr, "no shell-link object\n");
        return 1;
    }
    int read = 0;
    int product = 0;
    for (int csidl : kSearchedFolders)
        ReadBelow(link, file, ShellFolder(csidl), "\\Corvantis.exe", read, product);
    file->Release();
    link->Release();
    if (SUCCEEDED(entered))
        CoUninitialize();
    if (timed)
        printf("floor shortcuts=%d ms=%.1f\n", read, NowMilliseconds() - start);
    else
        printf("count foreign=%d product=%d\n", read - product, product);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *what = argc >= 2 ? argv[1] : "";
    if (strcmp(what, "floor") == 0 || strcmp(what, "count") == 0)
        return ReadAll(strcmp(what, "floor") == 0);
    if (strcmp(what, "hide") == 0 || strcmp(what, "show") == 0) {
        printf("%s folders=%d\n", what, MoveForeign(strcmp(what, "show") == 0));
        return 0;
    }
    bool foreign = strcmp(what, "foreign") == 0 && argc == 4;
    if (!foreign && strcmp(what, "product") != 0) {
        fprintf(stderr, "usage: BenchShortcuts foreign COMMON USER | product | hide | show | "
                        "floor | count\n");
        return 2;
    }
    HRESULT entered = CoInitialize(nullptr);
    int made = 0;
    {
        CShortcutWriter writer;
        if (foreign)
            made = MakeForeign(writer, CSIDL_COMMON_PROGRAMS, "C", atoi(argv[2])) +
                   MakeForeign(writer, CSIDL_PROGRAMS, "U", atoi(argv[3]));
        else
            made = MakeProduct(writer);
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    printf("%s shortcuts=%d\n", what, made);
    return 0;
}
