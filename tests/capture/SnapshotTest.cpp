// A snapshot of a small folder tree and a scratch key: every entry as one line in walk order,
// a link recorded and not entered, odd names kept on one line, what cannot be read listed; the
// files of the shared folders with their content's digest; another user's hive below its SID.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "RegistryWalk.h"
#include "Sha256.h"
#include "Snapshot.h"
#include "SnapshotLines.h"
#include "SnapshotReader.h"
#include "TestSupport.h"
#include "UserProfiles.h"
#include "WindowsVersion.h"

using namespace testsupport;

namespace {

// One pair of paths and the sign ComparePaths must give: -1 when the left sorts first, 0 when the
// two differ only in case, 1 when the right sorts first.
struct OrderCase {
    const char *left;
    const char *right;
    int sign;
};

TEST(SnapshotLines, PathsCompareByComponentAndCaseBlind)
{
    // A plain byte comparison fails the first row: the space (0x20) lies below the backslash
    // (0x5C), so "C:\a b" would come before "C:\a\b". The expected -1 holds only if the separator
    // sorts before the characters of a name.
    const OrderCase cases[] = {
        {"C:\\a\\b", "C:\\a b", -1},     // a folder's entries come before a longer sibling
        {"C:\\a", "C:\\a\\b", -1},       // a folder before what it holds
        {"C:\\Program Files", "c:\\PROGRAM FILES", 0},
        {"C:\\a\\z", "C:\\a_", -1},
        {"HKCU", "HKLM\\SOFTWARE", -1},
        {"C:\\b", "C:\\a\\z", 1},
    };
    for (const OrderCase &c : cases) {
        int sign = ComparePaths(c.left, c.right);
        // The table states a direction, not a distance, so a result such as -32 is brought down to
        // -1 before it is compared.
        sign = sign < 0 ? -1 : sign > 0 ? 1 : 0;
        EXPECT_EQ(c.sign, sign) << c.left << " vs " << c.right;
    }
}

TEST(SnapshotLines, EscapingKeepsAnEntryOnOneLineAndReadsBack)
{
    // The percent sign is among the texts because it starts an escape and must itself survive the
    // round trip. The last text is given its length, 3, since a string built from the bare literal
    // would end at the NUL and lose the "b".
    const std::string texts[] = {"plain", "tab\there", "line\nbreak", "100%", std::string("a\0b", 3)};
    for (const std::string &text : texts) {
        std::string escaped = EscapedField(text);
        // The length 4 brings the NUL into the set of forbidden characters. A raw tab would split
        // a field and a raw newline a line, so either one would shift what a reader finds after
        // it.
        EXPECT_EQ(std::string::npos, escaped.find_first_of(std::string("\t\n\r\0", 4))) << escaped;
        std::string back;
        ASSERT_TRUE(UnescapedField(escaped, back)) << escaped;
        EXPECT_EQ(text, back);
    }
    std::string back;
    // "%4" ends before its second hex digit and "%zz" has no hex digits: both are refused, not
    // handed back as literal text.
    EXPECT_FALSE(UnescapedField("%4", back));
    EXPECT_FALSE(UnescapedField("%zz", back));
}

TEST(SnapshotLines, LargeValuesAreKeptAsTheirDigest)
{
    // One byte more than is kept as data. The 4097 expected below therefore ties the limit to
    // 4096.
    std::string large(kValueDataKept + 1, 'x');
    std::string fields = ValueFields(REG_BINARY, large);
    // The type number comes first (REG_BINARY is 3), then the digest in place of the bytes, then
    // the size of the data it stands for.
    EXPECT_EQ(0u, fields.find("3\tsha256:")) << fields;
    EXPECT_NE(std::string::npos, fields.find(":4097")) << fields;
    // A DWORD is written as its bytes in stored order, so the number 1 reads 01000000. Text goes
    // through the same escaping as names, so its tab becomes %09.
    EXPECT_EQ("4\thex:01000000", ValueFields(REG_DWORD, std::string("\x01\0\0\0", 4)));
    EXPECT_EQ("1\ttext:a%09b", ValueFields(REG_SZ, "a\tb"));
}

// Runs WriteSnapshot into a temporary file, reads the file back and cuts it into lines; result is
// filled for the caller. When no temporary file can be made, the failure is recorded and the list
// is empty, so a caller checks the number of lines before it reads one by index.
std::vector<std::string> SnapshotLinesOf(const SnapshotPlan &plan, SnapshotResult &result)
{
    FILE *out = tmpfile();
    EXPECT_NE(nullptr, out);
    if (out == nullptr)
        return {};
    EXPECT_TRUE(WriteSnapshot(plan, out, nullptr, result));
    std::string text;
    // The stream stands at its end after the writing, and C asks for a repositioning between a
    // write and a read on one stream.
    rewind(out);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, out)) > 0)
        text.append(buffer, got);
    fclose(out);
    return SplitLines(text);
}

// The entries of one section, without their time and attribute fields, which the system sets.
std::vector<std::string> EntriesOf(const std::vector<std::string> &lines, const char *section,
                                   size_t keptFields)
{
    std::vector<std::string> entries;
    for (const std::string &line : lines) {
        std::vector<std::string> fields = SplitFields(line);
        // The whole first field is compared, so the header lines, the other sections and the
        // closing line drop out here.
        if (fields[0] != section)
            continue;
        std::string kept;
        // Joins the first keptFields fields with bars: five of them turn a file's line into
        // "file|PATH||file|5" and cut off what follows. A line with fewer fields, such as a key's,
        // is kept whole.
        for (size_t index = 0; index < fields.size() && index < keptFields; ++index)
            kept += (index == 0 ? "" : "|") + fields[index];
        entries.push_back(kept);
    }
    return entries;
}

// Builds a small tree and a key, takes one snapshot of both and compares the lines with lists
// written out in the expected order, so a change of order fails as well as a missing entry.
TEST(Snapshot, FolderTreeAndKeyAreWrittenInWalkOrder)
{
    ScratchFolder folder("snap");
    // The names are picked for their order: what "a" holds must come before "a b", and "Z.dat"
    // must come last although "Z" lies below "a" in byte order.
    MakeFolder(folder / "a");
    MakeFolder(folder / "a b");
    MakeFolder(folder / "a\\Deep");
    WriteFile(folder / "a\\Deep\\five.txt", "12345");
    WriteFile(folder / "Z.dat", "");
    std::unique_ptr<CHostLink> link;
    // Elsewhere the pointer stays null, and the expected list further down leaves the link's line
    // out.
    if (IsNtFamily()) {
        // Through the link the walk would meet "a" again.
        link.reset(new CHostLink(folder.Path(), "link", "a"));
        ASSERT_TRUE(link->Made());
    }

    std::string keyName = "Software\\" + UniqueName("SnapshotTest");
    ScratchKey key(HKEY_CURRENT_USER, keyName);
    ASSERT_TRUE(key.Created());
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_ALL_ACCESS,
                                           &opened));
    HKEY sub = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(opened, "Sub", &sub));
    RegCloseKey(sub);
    // The values are set with "b" before "A", while the expected list has "A" first. The size 2
    // counts the terminating NUL, which the snapshot shows as %00.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(opened, "b\tname", 0, REG_SZ,
                                            reinterpret_cast<const BYTE *>("x"), 2));
    DWORD number = 7;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(opened, "A", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE *>(&number), 4));
    RegCloseKey(opened);

    SnapshotPlan plan;
    // The second folder does not exist, which gives the snapshot exactly one thing it cannot read.
    plan.folders = {folder.Path(), folder / "missing"};
    plan.keys = {{HKEY_CURRENT_USER, "HKCU", keyName, 0, ""}};
    // Running processes and the restart queue depend on the machine; with both left out, the entry
    // count can be compared with the two lists exactly.
    plan.processes = false;
    plan.restartQueue = false;
    SnapshotResult result;
    std::vector<std::string> lines = SnapshotLinesOf(plan, result);
    // Four header lines and the closing line are read by index below, so a shorter list must stop
    // the test here.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(kSnapshotFormatLine, lines[0]);
    EXPECT_EQ(0u, lines[1].find("machine\t"));
    EXPECT_EQ(0u, lines[2].find("time\t"));
    EXPECT_EQ(0u, lines[3].find("system\t"));

    // After the path comes the field that holds a value's name in registry lines, empty for files,
    // then the kind and the size, which is 0 for a folder.
    std::vector<std::string> expectedFiles = {
        "file|" + folder.Path() + "\\a||dir|0",
        "file|" + folder.Path() + "\\a\\Deep||dir|0",
        "file|" + folder.Path() + "\\a\\Deep\\five.txt||file|5",
        "file|" + folder.Path() + "\\a b||dir|0",
    };
    // The link is one line between "a b" and "Z.dat", with nothing listed below it: that is how
    // the test sees that the walk did not enter it.
    if (link)
        expectedFiles.push_back("file|" + folder.Path() + "\\link||link|0");
    expectedFiles.push_back("file|" + folder.Path() + "\\Z.dat||file|0");
    EXPECT_EQ(expectedFiles, EntriesOf(lines, "file", 5));

    std::string keyPath = "HKCU\\" + keyName;
    // A key's own line has an empty name field; its values follow with "=" before the name, and
    // its subkeys come after the values.
    std::vector<std::string> expectedKeys = {
        "reg|" + keyPath + "||key",
        "reg|" + keyPath + "|=A|4|hex:07000000",
        "reg|" + keyPath + "|=b%09name|1|text:x%00",
        "reg|" + keyPath + "\\Sub||key",
    };
    EXPECT_EQ(expectedKeys, EntriesOf(lines, "reg", 5));

    // The missing folder is listed as unreadable, and the file still ends whole.
    std::vector<std::string> errors = EntriesOf(lines, "error", 3);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("error|file|" + folder.Path() + "\\missing", errors[0]);
    EXPECT_EQ(1u, result.errors);
    char end[64];
    // The closing line carries the number of entries and then the number of errors, here 1 for the
    // missing folder.
    snprintf(end, sizeof end, "end\t%llu\t1", result.entries);
    EXPECT_EQ(end, lines.back());
    // Header lines, the error line and the closing line are not counted as entries.
    EXPECT_EQ(expectedFiles.size() + expectedKeys.size(), result.entries);
}

// The file's text replaced by another of the same size, its write time put back as it was: only
// the digest can tell.
void RewriteKeepingTime(const std::string &path, const std::string &text)
{
    FILETIME written = {};
    // OPEN_EXISTING does not cut the file, so the size stays the same only if the new text is as
    // long as the old one, as "54321" is for "12345".
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr));
    // This has to follow the write, which moves the write time itself.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
}

// A file below the scratch folder, and whether its line must carry a content mark.
struct MarkCase {
    const char *file;
    bool marked;
};

// The field after the write time: the content's mark, or empty.
std::string MarkOf(const std::string &entry)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits again what EntriesOf joined. A bar cannot occur in a Windows file name, so the parts
    // are the original fields; the text after the last bar is added below the loop. The mark is
    // the eighth field, so the entry must have been taken with at least eight.
    for (size_t bar = entry.find('|'); bar != std::string::npos; bar = entry.find('|', start)) {
        fields.push_back(entry.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(entry.substr(start));
    return fields.size() > 7 ? fields[7] : std::string();
}

TEST(Snapshot, FilesOfSharedFoldersCarryAContentMarkThatTellsASameSizeSameTimeRewrite)
{
    ScratchFolder folder("snapmark");
    for (const char *name : {"shared", "shared\\sub", "tree", "tree\\deep", "other"})
        MakeFolder(folder / name);
    const MarkCase cases[] = {
        {"shared\\a.dll", true},        // directly in a folder whose files are marked
        {"shared\\sub\\b.dll", false},  // below it: only its own files are
        {"tree\\deep\\c.dll", true},    // anywhere in a marked tree
        {"other\\d.dll", false},
    };
    for (const MarkCase &c : cases)
        WriteFile(folder / c.file, "12345");
    SnapshotPlan plan;
    plan.folders = {folder.Path()};
    plan.hashed.files = {folder / "shared"};
    plan.hashed.trees = {folder / "tree"};
    plan.processes = false;
    plan.restartQueue = false;

    SnapshotResult result;
    // Eight fields reach up to the mark and include the write time, which the comparison with the
    // second snapshot relies on.
    std::vector<std::string> first = EntriesOf(SnapshotLinesOf(plan, result), "file", 8);
    EXPECT_EQ(0u, result.errors);
    // The NT family's change time where the file system keeps one; the 9x family's FAT keeps
    // none, and the bytes are read.
    const std::string expectedStart =
        IsNtFamily() ? std::string("changed:") : "sha256:" + Sha256Hex("12345", 5);
    for (const MarkCase &c : cases) {
        std::string prefix = "file|" + (folder / c.file) + "||file|5|";
        // Counting the matches keeps a file that is absent from the snapshot from passing
        // unnoticed, since the loop would then check nothing for it.
        size_t found = 0;
        for (const std::string &entry : first) {
            if (entry.compare(0, prefix.size(), prefix) != 0)
                continue;
            ++found;
            std::string mark = MarkOf(entry);
            EXPECT_EQ(c.marked, !mark.empty()) << entry;
            if (c.marked) {
                EXPECT_EQ(0u, mark.find(expectedStart)) << entry;
            }
        }
        EXPECT_EQ(1u, found) << c.file;
    }
    for (const std::string &entry : first) {
        // Folders carry no mark, not even those inside the marked tree.
        if (entry.find("||dir|") != std::string::npos) {
            EXPECT_EQ("", MarkOf(entry)) << entry;
        }
    }

    RewriteKeepingTime(folder / "shared\\a.dll", "54321");
    std::vector<std::string> second = EntriesOf(SnapshotLinesOf(plan, result), "file", 8);
    ASSERT_EQ(first.size(), second.size());
    for (size_t index = 0; index < first.size(); ++index) {
        bool rewritten = first[index].find("\\a.dll|") != std::string::npos;
        // Works in both directions: the rewritten file's line must differ, and the other lines
        // must be the same in both snapshots.
        EXPECT_EQ(!rewritten, first[index] == second[index]) << first[index] << "\n" << second[index];
        if (rewritten) {
            std::string mark = MarkOf(first[index]);
            // The mark is the last field kept, so cutting its length off the end leaves everything
            // before it, size and write time included.
            EXPECT_EQ(first[index].substr(0, first[index].size() - mark.size()),
                      second[index].substr(0, second[index].size() - MarkOf(second[index]).size()))
                << "size and write time agree; only the mark differs";
        }
    }
}

// A scratch key of the running account stands in for the other user's hive. The lines are checked
// first, then written to a file and read back through CSnapshotReader.
TEST(Snapshot, AnotherUsersHiveIsWalkedBelowItsSidAndTheUserIsInTheHeader)
{
    ScratchFolder folder("snapuser");
    std::string keyName = "Software\\" + UniqueName("SnapshotUser");
    ScratchKey key(HKEY_CURRENT_USER, keyName);
    ASSERT_TRUE(key.Created());
    key.SetString("Folder", "x", "Vendor");
    HKEY hive = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &hive));

    UserProfile profile;
    // The SID belongs to no account that the test creates; the walk is given an open handle, and
    // the SID serves as the name in the output.
    profile.sid = "S-1-5-21-7-7-7-1001";
    profile.folder = folder.Path();
    profile.hive = hive;
    profile.appData = folder / "AppData\\Roaming";
    profile.desktop = folder / "Desktop";
    SnapshotPlan plan;
    plan.processes = false;
    plan.restartQueue = false;
    AddUsersToPlan({profile}, plan);
    SnapshotResult result;
    std::vector<std::string> lines = SnapshotLinesOf(plan, result);
    // The plan holds this handle, so it is closed only after the snapshot has been written.
    RegCloseKey(hive);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(0u, lines[4].find("user\tS-1-5-21-7-7-7-1001\t" + folder.Path() + "\t")) << lines[4];
    const std::string root = "reg|HKU\\S-1-5-21-7-7-7-1001";
    std::vector<std::string> expected = {root + "||key", root + "\\Vendor||key",
                                         root + "\\Vendor|=Folder|1|text:x%00"};
    EXPECT_EQ(expected, EntriesOf(lines, "reg", 5));

    // A reader gives the user back with the folders of the per-user keywords.
    std::string text;
    // The newlines removed by the splitting are put back, so the reader gets a file of the same
    // lines.
    for (const std::string &line : lines)
        text += line + "\n";
    WriteFile(folder / "snap.txt", text);
    CSnapshotReader reader(folder / "snap.txt", "AFTER");
    ASSERT_TRUE(reader.Open()) << reader.Error();
    ASSERT_EQ(1u, reader.Users().size());
    EXPECT_EQ(profile.sid, reader.Users()[0].sid);
    EXPECT_EQ(profile.folder, reader.Users()[0].folder);
    bool appData = false;
    for (const auto &keyword : reader.Users()[0].keywordFolders)
        appData = appData || (keyword.first == "app_data" && keyword.second == profile.appData);
    EXPECT_TRUE(appData);
    SnapshotEntry entry;
    ASSERT_TRUE(reader.Next(entry)) << reader.Error();
    // Dropping the four characters "reg|" leaves the path alone: the first entry after the header
    // is the root of the user's hive.
    EXPECT_EQ(root.substr(4), entry.path);
}

}  // namespace
