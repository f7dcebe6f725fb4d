// The shared fixtures of the backup and restore tests.
#include "BackupFixtures.h"

#include <aclapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "TestSupport.h"

namespace backuptest {

namespace {

// Builds registry contents and folder trees for the tests to back up, and captures their state so
// that before and after can be compared. Registry data is passed as byte strings holding exactly
// what is stored, terminators included. TreeState collects a folder through AddTree into sorted
// FileState records, which operator== compares and PrintTo prints. MakeInstallationTree works in
// two passes, creating everything first and then setting times and attributes. The helpers that
// change access lists return a Win32 error code with 0 for success, and ForetoldBackup picks the
// backup's line out of a preview's text.
std::string Bytes(const char *text, size_t size)
{
    return std::string(text, size);
}

// The extra byte is the terminator that c_str() guarantees, so "abc" gives four bytes and an empty
// text gives one.
std::string Sized(const std::string &text)
{
    return std::string(text.c_str(), text.size() + 1);
}

// Starts 11, 48, 85. As 37 is odd, the first 256 bytes are all different, so a lost or shifted
// byte shows in a comparison.
std::string Pattern(size_t size)
{
    std::string bytes;
    for (size_t index = 0; index < size; ++index)
        bytes += static_cast<char>((index * 37 + 11) & 0xff);
    return bytes;
}

// A view other than KEY_WOW64_64KEY, 0 included, adds no switch and leaves reg.exe on its own
// default. The leading space lets the caller append the result directly.
std::string ViewSwitch(REGSAM view)
{
    return view == KEY_WOW64_64KEY ? " /reg:64" : "";
}

// A root other than HKEY_LOCAL_MACHINE comes out as HKCU, so callers must pass one of these two.
std::string RootName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? "HKLM" : "HKCU";
}

// Calls itself for each subfolder before adding the folder's own record, so "bin\plugins" stands
// before "bin" in the states. Paths are kept relative to root, which lets trees in different
// places compare equal.
void AddTree(const std::string &root, const std::string &relative,
             std::vector<FileState> &states)
{
    std::string folder = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    // A folder that cannot be listed adds no records for its contents, just like an empty one.
    if (listing == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> names;
    do {
        // Following "." or ".." would walk the same folders again or climb out of the tree.
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    // The order in which a file system lists names is not fixed; sorted, two states of the same
    // tree line up record by record.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string child = relative.empty() ? name : relative + "\\" + name;
        std::string path = root + "\\" + child;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
            continue;
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder)
            AddTree(root, child, states);
        // A folder's write time is taken after its content was read, as it then stays.
        if (isFolder)
            GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        // A folder has empty bytes, as an empty file does; the directory bit in the attributes is
        // what tells them apart.
        states.push_back({child, data.dwFileAttributes, data.ftLastWriteTime,
                          isFolder ? std::string() : testsupport::ReadFile(path)});
    }
}

// FILETIME counts units of 100 nanoseconds, 10,000,000 to the second, so 10 days back takes off 10
// * 24 * 3600 * 10,000,000. The arithmetic goes through ULARGE_INTEGER because the two halves of a
// FILETIME cannot be subtracted from directly.
FILETIME PastTime(DWORD daysBack)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // Whole seconds, so that no file system rounds them.
    value.QuadPart -= static_cast<ULONGLONG>(daysBack) * 24 * 3600 * 10000000ULL;
    value.QuadPart -= value.QuadPart % 10000000ULL;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    return time;
}

// Gives the three times different days, so that a mix-up between them would show: with daysBack 10
// the entry was created 12, accessed 11 and written 10 days ago. An entry that cannot be opened
// keeps the times it has.
void SetTimes(const std::string &path, DWORD daysBack, bool folder)
{
    // A folder can only be opened as a handle with FILE_FLAG_BACKUP_SEMANTICS, and
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs.
    HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    FILETIME created = PastTime(daysBack + 2);
    FILETIME accessed = PastTime(daysBack + 1);
    FILETIME written = PastTime(daysBack);
    SetFileTime(handle, &created, &accessed, &written);
    CloseHandle(handle);
}

}  // namespace

const std::vector<ValueCase> &EveryValueType()
{
    // Data with zeros inside needs its length spelled out, since a plain C string would end at the
    // first one: "one\0two\0\0" is 3 + 1 + 3 + 1 + 1 = 9 bytes. The restore test takes its
    // expected number of values from the size of this table.
    static const std::vector<ValueCase> cases = {
        {"Unnamed", "", REG_SZ, Sized("the unnamed value")},
        {"Escapes", "quote\"back\\slash", REG_SZ, Sized("C:\\Program Files\\\"x\"")},
        {"CodePage", "Caf\xe9", REG_SZ, Sized("\xfc\xe9\xe0")},
        {"EmptyString", "empty", REG_SZ, Sized("")},
        {"LineBreaks", "lines", REG_SZ, Sized("one\r\ntwo")},
        {"Unterminated", "unterminated", REG_SZ, Bytes("abc", 3)},
        {"Expandable", "expand", REG_EXPAND_SZ, Sized("%SystemRoot%\\system32")},
        {"Multi", "multi", REG_MULTI_SZ, Bytes("one\0two\0\0", 9)},
        {"Dword", "dword", REG_DWORD, Bytes("\x78\x56\x34\x12", 4)},
        {"ShortDword", "short dword", REG_DWORD, Bytes("\x01\x02", 2)},
        {"BigEndian", "big endian", REG_DWORD_BIG_ENDIAN, Bytes("\x12\x34\x56\x78", 4)},
        {"Qword", "qword", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"None", "none", REG_NONE, Bytes("\x00\xff", 2)},
        {"NoneEmpty", "none empty", REG_NONE, std::string()},
        {"Binary", "binary", REG_BINARY, Pattern(100)},
        {"BinaryEmpty", "binary empty", REG_BINARY, std::string()},
        {"OtherType", "other type", 0x1234, Bytes("\x2a", 1)},
    };
    return cases;
}

// Leaves five keys: the key itself, the one in code page 1252, "empty", "outer" and "outer\inner".
// Four values come on top of the table, two of them in the 1252 key. The restore test's totals
// count on these numbers.
void FillWithEveryType(const testsupport::ScratchKey &key)
{
    for (const ValueCase &value : EveryValueType())
        key.SetValue(value.name, value.type, value.data);
    key.SetValue("", REG_SZ, Sized("below"), "Caf\xe9 sub");
    key.SetValue("count", REG_DWORD, Bytes("\x03\x00\x00\x00", 4), "Caf\xe9 sub");
    key.MakeSubKey("empty");
    key.SetValue("deep", REG_EXPAND_SZ, Sized("%TEMP%"), "outer\\inner");
    key.SetValue("list", REG_MULTI_SZ, Bytes("a\0\0", 3), "outer");
}

// Waits a minute at most. A reg.exe still running then gives STILL_ACTIVE, 259, as its code, which
// a caller testing for 0 takes as a failure too.
DWORD RunReg(const std::string &arguments)
{
    PROCESS_INFORMATION process;
    if (!testsupport::StartProcess("reg.exe " + arguments, process))
        return MAXDWORD;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = MAXDWORD;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

// The file is read before the scratch folder goes out of scope. An empty string means that the
// export failed.
std::string ExportedBySystem(HKEY root, const std::string &subKey, REGSAM view)
{
    testsupport::ScratchFolder folder("reg-export");
    std::string file = folder / "export.reg";
    if (RunReg("export \"" + RootName(root) + "\\" + subKey + "\" \"" + file + "\" /y" +
               ViewSwitch(view)) != 0)
        return std::string();
    return testsupport::ReadFile(file);
}

bool SeesTwoViews()
{
    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    // Looked up at run time because old Windows versions do not export the function, and linking
    // to it would keep the program from starting there. Without it there is only one view.
    IsWow64ProcessFn isWow64 = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 != nullptr && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

bool operator==(const FileState &a, const FileState &b)
{
    return a.relative == b.relative && a.attributes == b.attributes &&
           a.written.dwLowDateTime == b.written.dwLowDateTime &&
           a.written.dwHighDateTime == b.written.dwHighDateTime && a.bytes == b.bytes;
}

// GoogleTest finds this overload through the namespace of FileState and uses it in failure
// messages. It gives the size of the contents rather than the bytes, and switches back to decimal
// before that number.
void PrintTo(const FileState &state, std::ostream *out)
{
    *out << state.relative << " attributes " << std::hex << state.attributes << " written "
         << state.written.dwHighDateTime << ":" << state.written.dwLowDateTime << std::dec
         << " " << state.bytes.size() << " bytes";
}

// The empty relative path marks the top folder, which gets no record of its own.
std::vector<FileState> TreeState(const std::string &folder)
{
    std::vector<FileState> states;
    AddTree(folder, "", states);
    return states;
}

void MakeInstallationTree(const std::string &folder)
{
    struct Entry {
        const char *path;
        DWORD attributes;
        const char *bytes;  // null for a folder
    };
    // Each folder stands before what it holds. The first loop can then create from the top down,
    // and the second, running backwards, reaches a folder only after its contents are finished.
    static const Entry kEntries[] = {
        {"bin", FILE_ATTRIBUTE_NORMAL, nullptr},
        {"bin\\product.dll", FILE_ATTRIBUTE_ARCHIVE, "MZ library"},
        {"bin\\readonly.dll", FILE_ATTRIBUTE_READONLY, "read-only"},
        {"bin\\plugins", FILE_ATTRIBUTE_NORMAL, nullptr},
        {"bin\\plugins\\deep", FILE_ATTRIBUTE_HIDDEN, nullptr},
        {"bin\\plugins\\deep\\hidden.dat", FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {"bin\\plugins\\deep\\system.dat", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, "sys"},
        {"Caf\xe9_\xfc", FILE_ATTRIBUTE_READONLY, nullptr},
        {"Caf\xe9_\xfc\\r\xe9sum\xe9.txt", FILE_ATTRIBUTE_NORMAL, "code page 1252"},
        {"empty", FILE_ATTRIBUTE_NORMAL, nullptr},
        {"empty.txt", FILE_ATTRIBUTE_NORMAL, ""},
        {"settings.ini", FILE_ATTRIBUTE_ARCHIVE, "[settings]\r\nkey=value\r\n"},
    };
    testsupport::MakeFolder(folder);
    DWORD day = 10;
    for (const Entry &entry : kEntries) {
        std::string path = folder + "\\" + entry.path;
        // Null and "" differ here: "empty" has null and becomes a folder, "empty.txt" has "" and
        // becomes a file of no bytes.
        if (entry.bytes == nullptr)
            testsupport::MakeFolder(path);
        else
            testsupport::WriteFile(path, entry.bytes);
    }
    // Deepest first, then attributes: a folder's time moves on whenever something is made in it.
    for (size_t index = sizeof kEntries / sizeof kEntries[0]; index-- > 0;) {
        std::string path = folder + "\\" + kEntries[index].path;
        // Each entry gets its own write time: settings.ini, the last of the twelve, 10 days back,
        // and bin, the first, 21.
        SetTimes(path, day++, kEntries[index].bytes == nullptr);
        SetFileAttributesA(path.c_str(), kEntries[index].attributes);
    }
}

DWORD DenyReadingToEveryone(HKEY root, const std::string &subKey)
{
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExA(root, subKey.c_str(), 0, WRITE_DAC, &key);
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &everyone)) {
        // Read before RegCloseKey, which could change the thread's last error.
        DWORD error = GetLastError();
        RegCloseKey(key);
        return error;
    }
    char aclBytes[256];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
    // The system checks the entries in order, so the refusal has to stand before the entry that
    // allows. DELETE and WRITE_DAC stay allowed, which lets a test still remove the key or change
    // its list.
    AddAccessDeniedAce(acl, ACL_REVISION, KEY_READ, everyone);
    AddAccessAllowedAce(acl, ACL_REVISION, DELETE | WRITE_DAC, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor only points to the list in aclBytes, which must therefore stay in scope until
    // RegSetKeySecurity has run.
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    LONG set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(key);
    FreeSid(everyone);
    return static_cast<DWORD>(set);
}

DWORD LetEveryoneWrite(const std::string &path)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &everyone))
        return GetLastError();
    // 64 DWORDs give 256 bytes, aligned to four as an access list must be.
    std::vector<DWORD> room(64);
    PACL list = reinterpret_cast<PACL>(room.data());
    DWORD set = ERROR_SUCCESS;
    if (!InitializeAcl(list, static_cast<DWORD>(room.size() * sizeof(DWORD)), ACL_REVISION) ||
        !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, everyone)) {
        set = GetLastError();
    } else {
        // SetNamedSecurityInfoA takes a pointer to non-const characters, hence a writable copy
        // with its own terminator.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        set = SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, list, nullptr);
    }
    FreeSid(everyone);
    return set;
}

std::string ForetoldBackup(const std::string &previewOutput)
{
    const std::string start = "A backup of this run (run --backup) would hold ";
    std::string content;
    int lines = 0;
    for (const std::string &line : testsupport::SplitLines(previewOutput)) {
        if (line.compare(0, start.size(), start) != 0)
            continue;
        ++lines;
        content = line.substr(start.size());
        size_t end = content.find("; it could not save ");
        // With a note, the text is cut where the note starts; without one only the last character
        // goes, so "3 values." becomes "3 values".
        content.erase(end != std::string::npos ? end : content.size() - 1);
    }
    return lines == 1 ? content : std::string();
}

}  // namespace backuptest
