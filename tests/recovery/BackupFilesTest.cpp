// Where a backup keeps a path, and its copies of files and folders: bytes, attributes and
// times, a file nobody may read, an existing copy; a copy written only once its bytes passed.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "BackupFiles.h"
#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// One path and the relative place expected for it, checked in both directions.
struct PlaceCase {
    const char *label;
    const char *path;
    // Null when the backup cannot name the path.
    const char *place;
    // The path the place stands for; null when it is the path itself.
    const char *original;
};

// The trailing underscore keeps the fixture's name apart from the BackupPlace function that its
// test calls.
class BackupPlace_ : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(BackupPlace_, NamesThePathBelowTheBackupAndBack)
{
    const PlaceCase &c = GetParam();
    std::string place;
    // The return value has to be true exactly when the case names a place; on a mismatch the place
    // that was produced is printed.
    ASSERT_EQ(BackupPlace(c.path, place), c.place != nullptr) << place;
    if (c.place == nullptr)
        return;
    EXPECT_EQ(place, c.place);
    std::string original;
    ASSERT_TRUE(OriginalPath(place, original));
    // The way back gives the normalized path, not the spelling passed in: "D:/data/x.txt" returns
    // as "D:\data\x.txt". Cases with a null original are already in that form.
    EXPECT_EQ(original, c.original != nullptr ? c.original : c.path);
}

// The drive letter loses its colon and becomes a folder, while shares go under UNC, so the two
// cannot meet. In "C:\a\.\b\..\c" the single dot drops out and "b\.." cancels itself, leaving
// "C:\a\c". A stream and a device have no place and must be refused.
INSTANTIATE_TEST_SUITE_P(
    Paths, BackupPlace_,
    ::testing::Values(
        PlaceCase{"Drive", "C:\\Program Files\\Corvantis\\a.dll",
                  "files\\C\\Program Files\\Corvantis\\a.dll", nullptr},
        PlaceCase{"Slashes", "D:/data/x.txt", "files\\D\\data\\x.txt", "D:\\data\\x.txt"},
        PlaceCase{"DotsResolved", "C:\\a\\.\\b\\..\\c", "files\\C\\a\\c", "C:\\a\\c"},
        PlaceCase{"TrailingSeparator", "C:\\a\\b\\", "files\\C\\a\\b", "C:\\a\\b"},
        PlaceCase{"DeviceForm", "\\\\?\\C:\\a\\b", "files\\C\\a\\b", "C:\\a\\b"},
        PlaceCase{"Share", "\\\\server\\share\\d\\f.txt", "files\\UNC\\server\\share\\d\\f.txt",
                  nullptr},
        PlaceCase{"ShareDeviceForm", "\\\\?\\UNC\\server\\share\\f", "files\\UNC\\server\\share\\f",
                  "\\\\server\\share\\f"},
        PlaceCase{"DriveRoot", "C:\\", "files\\C", nullptr},
        PlaceCase{"Stream", "C:\\a\\b:stream", nullptr, nullptr},
        PlaceCase{"Device", "\\\\.\\PhysicalDrive0", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PlaceCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

TEST(BackupPlaceForms, AShortNameIsKeptUnderItsLongForm)
{
    ScratchFolder folder("backup-place");
    std::string file = folder / "A rather long file name.dat";
    // The file has to exist first, since the system gives a short name only to something that is
    // on the disk.
    WriteFile(file, "x");
    std::string shortForm = restartqueue::ShortPath(file);
    // On a volume that makes no short names the path would be compared with itself and prove
    // nothing, so the test stops here instead.
    ASSERT_NE(shortForm, file) << "the system gives no short name here";
    std::string fromShort;
    std::string fromLong;
    ASSERT_TRUE(BackupPlace(shortForm, fromShort));
    ASSERT_TRUE(BackupPlace(file, fromLong));
    EXPECT_EQ(fromShort, fromLong);
    // Equality alone would also hold if both spellings ended up under the short name; this pins
    // the long one.
    EXPECT_NE(fromLong.find("A rather long file name.dat"), std::string::npos) << fromLong;
}

// FILETIME has no comparison operator of its own, so both halves are compared.
bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Gives a moment the stated number of days back, cut to a whole second, for stamping files with
// times that clearly differ from the present.
FILETIME DaysAgo(int days)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    // The halves are copied over one by one because a FILETIME need not be aligned as a 64-bit
    // integer is, so casting its pointer would be wrong.
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // A FILETIME counts steps of 100 nanoseconds, 10000000 to the second. Thirty days are 2592000
    // seconds, or 25920000000000 steps, far beyond 32 bits; casting days first makes the whole
    // product 64 bits wide.
    value.QuadPart -= static_cast<ULONGLONG>(days) * 24 * 3600 * 10000000ULL;
    // Takes off the fraction of a second, leaving a file system that keeps coarser times less to
    // round.
    value.QuadPart -= value.QuadPart % 10000000ULL;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    return time;
}

// The parameter is the attribute set given to the source before it is copied.
class CopyWithStamp : public ::testing::TestWithParam<DWORD> {};

// The attributes the removal clears, each on its own and together.
TEST_P(CopyWithStamp, KeepsBytesAttributesAndTimes)
{
    ScratchFolder folder("backup-copy");
    std::string from = folder / "from.dll";
    std::string to = folder / "to.dll";
    std::string bytes(200000, '\0');
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 7);
    WriteFile(from, bytes);
    // The times are set after the bytes, since writing would move the last write time on. The
    // right to write attributes is all that SetFileTime needs.
    HANDLE handle = CreateFileA(from.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME created = DaysAgo(30);
    FILETIME accessed = DaysAgo(20);
    FILETIME written = DaysAgo(25);
    ASSERT_TRUE(SetFileTime(handle, &created, &accessed, &written));
    CloseHandle(handle);
    ASSERT_TRUE(SetFileAttributesA(from.c_str(), GetParam()));
    // Read back instead of trusting the values just set, because the file system may store a time
    // more coarsely than it was given.
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &before));

    ASSERT_EQ(CopyFileWithStamp(from, to, false), 0u);

    WIN32_FILE_ATTRIBUTE_DATA copy;
    ASSERT_TRUE(GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(copy.dwFileAttributes, before.dwFileAttributes);
    EXPECT_TRUE(SameTime(copy.ftLastWriteTime, written));
    EXPECT_TRUE(SameTime(copy.ftCreationTime, before.ftCreationTime));
    // Taken before the copy read the file, so the reading does not show.
    EXPECT_TRUE(SameTime(copy.ftLastAccessTime, before.ftLastAccessTime));
    // Comes after the time checks, as reading the copy may move its own access time.
    EXPECT_EQ(ReadFile(to), bytes);

    // The backup's own copy, from the file opened as itself, keeps the same, and its digest is
    // of the bytes written. The 9x family has no such open; the copy above is its backup's.
    handle = CreateFileA(from.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(handle, &created, &accessed, &written));
    CloseHandle(handle);
    ASSERT_TRUE(GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &before));
    COwnedHandle source;
    PathStamp stamp;
    DWORD opened = OpenBackupSource(from, source, stamp);
    // Only the NT family goes on from here; elsewhere the open must report that it is not
    // available, and the test ends with that.
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT) {
        EXPECT_EQ(opened, static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
        return;
    }
    ASSERT_EQ(opened, 0u);
    // The stamp is filled in by the open itself and later handed to the copy, which puts it on the
    // new file.
    EXPECT_EQ(stamp.attributes, before.dwFileAttributes);
    std::string saved = folder / "saved.dll";
    std::vector<char> buffer;
    unsigned long long copied = 0;
    CSha256 digest;
    ASSERT_EQ(CopyBackupSource(source.Get(), stamp, saved, RealSystemCalls(), buffer, copied,
                               digest),
              0u);
    source.Close();
    ASSERT_TRUE(GetFileAttributesExA(saved.c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(copy.dwFileAttributes, before.dwFileAttributes);
    EXPECT_TRUE(SameTime(copy.ftLastWriteTime, written));
    EXPECT_TRUE(SameTime(copy.ftCreationTime, before.ftCreationTime));
    EXPECT_TRUE(SameTime(copy.ftLastAccessTime, before.ftLastAccessTime));
    EXPECT_EQ(ReadFile(saved), bytes);
    EXPECT_EQ(copied, bytes.size());
    // Worked out separately from the source bytes, so a digest that missed a piece or counted one
    // twice would differ.
    CSha256 expected;
    expected.Add(bytes.data(), bytes.size());
    EXPECT_EQ(digest.HexDigest(), expected.HexDigest());
}

// The normal attribute is valid only on its own, so the combined value leaves it out. As a case it
// also clears the archive mark that newly written files get, so a copy that kept that mark would
// be noticed.
INSTANTIATE_TEST_SUITE_P(Attributes, CopyWithStamp,
                         ::testing::Values(FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE,
                                           FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN,
                                           FILE_ATTRIBUTE_SYSTEM,
                                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));

TEST(CopyWithStampRefusals, AFileNobodyMayReadLeavesNoCopy)
{
    ScratchFolder folder("backup-copy");
    std::string from = folder / "locked.dll";
    std::string to = folder / "copy.dll";
    WriteFile(from, "locked");
    // Holds the file open until the test ends, so the copy attempt runs wholly under the hold. The
    // error expected is the sharing one, and not even an empty destination may be left behind.
    restartqueue::CHeldOpen held(from);
    ASSERT_TRUE(held.IsHeld());
    EXPECT_EQ(CopyFileWithStamp(from, to, false), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Exists(to));
}

TEST(CopyWithStampRefusals, AnExistingCopyIsReplacedOnlyWhenAsked)
{
    ScratchFolder folder("backup-copy");
    std::string from = folder / "new.dll";
    std::string to = folder / "old.dll";
    WriteFile(from, "new");
    WriteFile(to, "old");
    // Windows refuses to open a read-only file for writing, so replacing this one takes more than
    // writing over it.
    ASSERT_TRUE(SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_READONLY));
    // Without leave to replace, the call fails and the old bytes stay. The same pair of files then
    // serves for the replacing call.
    EXPECT_EQ(CopyFileWithStamp(from, to, false), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFile(to), "old");
    EXPECT_EQ(CopyFileWithStamp(from, to, true), 0u);
    EXPECT_EQ(ReadFile(to), "new");
    // The source is not read-only, so equal attributes also show that the old file's mark did not
    // live on in the new one.
    EXPECT_EQ(GetFileAttributesA(to.c_str()), GetFileAttributesA(from.c_str()));
}

// A folder as source gets an error of its own, and nothing is created under the destination's
// name.
TEST(CopyWithStampRefusals, AFolderIsNoFileToCopy)
{
    ScratchFolder folder("backup-copy");
    EXPECT_EQ(CopyFileWithStamp(folder.Path(), folder / "copy", false),
              static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(Exists(folder / "copy"));
}

TEST(FolderStamp, AFolderGetsItsAttributesAndTimesBack)
{
    ScratchFolder folder("backup-stamp");
    std::string original = folder / "original";
    std::string copy = folder / "copy";
    // The inner folder is made before the times are set, because a new entry moves the last write
    // time of the folder that holds it.
    ASSERT_EQ(MakeFolders(original + "\\inner"), 0u);
    ASSERT_EQ(MakeFolders(copy), 0u);
    // CreateFile opens a folder only with the backup semantics flag.
    HANDLE handle = CreateFileA(original.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME created = DaysAgo(9);
    FILETIME written = DaysAgo(8);
    ASSERT_TRUE(SetFileTime(handle, &created, &written, &written));
    CloseHandle(handle);
    ASSERT_TRUE(SetFileAttributesA(original.c_str(), FILE_ATTRIBUTE_HIDDEN));

    PathStamp stamp;
    ASSERT_TRUE(ReadStamp(original, stamp));
    // The stamp goes from one folder to another that was made moments ago, so times of nine and
    // eight days back can only have come from the stamp.
    ASSERT_EQ(ApplyFolderStamp(copy, stamp), 0u);
    PathStamp copied;
    ASSERT_TRUE(ReadStamp(copy, copied));
    EXPECT_EQ(copied.attributes, stamp.attributes);
    // The 9x family opens no folder as a file, so a folder's times cannot be set there.
    if (GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS)
        return;
    EXPECT_TRUE(SameTime(copied.written, written));
    EXPECT_TRUE(SameTime(copied.created, stamp.created));
}

// A checked copy, held whole or read a second time for its writing, and accepted or not.
struct CheckedCase {
    const char *label;
    // The limit up to which the source is held in memory whole. With 1000, the source of 200000
    // bytes is over it and is read once for the digest and again for the writing.
    unsigned long long wholeReadBytes;
    bool accepted;
    // A file is at the destination already, and the copy replaces it.
    bool replacing;
};

class CheckedCopy : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedCopy, WritesOnlyTheBytesThatPassed)
{
    const CheckedCase &checked = GetParam();
    ScratchFolder folder("backup-checked");
    std::string from = folder / "copy.dll";
    // Unless the case replaces a file, the folder "back" does not exist yet, so its presence
    // afterwards tells whether the preparing step ran.
    std::string to = folder / "back\\original.dll";
    // Larger than one piece of the copy, so reading it again starts from the top.
    std::string bytes(200000, '\0');
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 13);
    WriteFile(from, bytes);
    // The copy has to end up read-only as well, though its bytes must be written first.
    ASSERT_TRUE(SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_READONLY));
    if (checked.replacing) {
        ASSERT_EQ(MakeFolders(folder / "back"), 0u);
        WriteFile(to, "the newer one");
    }
    CSha256 digest;
    digest.Add(bytes.data(), bytes.size());
    std::string expected = digest.HexDigest();
    WIN32_FILE_ATTRIBUTE_DATA source;
    ASSERT_TRUE(GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &source));

    // A list rather than a flag, so the later comparison also proves that the hash was offered
    // exactly once, even when the source is read twice.
    std::vector<std::string> offered;
    int prepared = 0;
    bool refused = false;
    // The first callback decides on the digest, the second makes the destination's folder. With
    // INVALID_FILE_ATTRIBUTES as the second argument the copy takes the source's own attributes,
    // as the checks below expect.
    DWORD result = CopyCheckedFile(
        from, INVALID_FILE_ATTRIBUTES, to, checked.replacing, RealSystemCalls(),
        [&](const std::string &hash) {
            offered.push_back(hash);
            return checked.accepted;
        },
        [&]() {
            ++prepared;
            return MakeFolders(folder / "back");
        },
        refused, checked.wholeReadBytes);

    // A refusal is not an error: the result stays 0 and only the flag tells. A caller has to look
    // at both.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(offered, std::vector<std::string>{expected});
    EXPECT_EQ(refused, !checked.accepted);
    // The folder is prepared once, and only after the bytes were accepted, so a refusal leaves no
    // empty folder behind.
    EXPECT_EQ(prepared, checked.accepted ? 1 : 0);
    if (!checked.accepted) {
        if (checked.replacing)
            EXPECT_EQ(ReadFile(to), "the newer one");
        else
            EXPECT_FALSE(Exists(folder / "back"));
        return;
    }
    // Before its bytes are read here, which moves the access time on.
    WIN32_FILE_ATTRIBUTE_DATA copy;
    ASSERT_TRUE(GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(copy.dwFileAttributes, source.dwFileAttributes);
    EXPECT_TRUE(SameTime(copy.ftLastWriteTime, source.ftLastWriteTime));
    EXPECT_TRUE(SameTime(copy.ftLastAccessTime, source.ftLastAccessTime));
    EXPECT_EQ(ReadFile(to), bytes);
}

// Each limit is run with acceptance and refusal. The replacing cases that refuse check that the
// file already there keeps its bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedCopy,
    ::testing::Values(CheckedCase{"HeldWhole", kWholeReadBytes, true, false},
                      CheckedCase{"HeldWholeRefused", kWholeReadBytes, false, false},
                      CheckedCase{"HeldWholeReplacing", kWholeReadBytes, true, true},
                      CheckedCase{"HeldWholeRefusedKeepsTheNewerOne", kWholeReadBytes, false,
                                  true},
                      CheckedCase{"ReadTwice", 1000, true, false},
                      CheckedCase{"ReadTwiceRefused", 1000, false, false},
                      CheckedCase{"ReadTwiceRefusedKeepsTheNewerOne", 1000, false, true}),
    [](const ::testing::TestParamInfo<CheckedCase> &each) { return each.param.label; });

// A source another program may write while it is read could pass with bytes other than the ones
// then written.
TEST(CheckedCopyRefusals, ASourceOpenForWritingOrNoneAtAllIsRefusedUnread)
{
    ScratchFolder folder("backup-checked");
    std::string held = folder / "held.dll";
    WriteFile(held, "held");
    // This handle lets others both read and write, so its own sharing does not keep the copy out;
    // the refusal has to come from the copy not putting up with a writer.
    HANDLE writer = CreateFileA(held.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // One source that is open for writing, one that does not exist and one that is a folder: all
    // three must end the same way.
    for (const std::string &from : {held, folder / "absent.dll", folder.Path()}) {
        SCOPED_TRACE(from);
        bool asked = false;
        bool refused = false;
        // The callback would accept whatever it was offered, so a source that got as far as being
        // read would also leave a to.dll to be found.
        DWORD result = CopyCheckedFile(
            from, INVALID_FILE_ATTRIBUTES, folder / "to.dll", false, RealSystemCalls(),
            [&](const std::string &) { return asked = true; },
            []() { return static_cast<DWORD>(ERROR_SUCCESS); }, refused);
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(asked);
        EXPECT_FALSE(Exists(folder / "to.dll"));
    }
    // Closed only after the loop, as the first source must still be open for writing when it is
    // tried.
    CloseHandle(writer);
}

TEST(CheckedCopyRefusals, AFolderThatCannotBeMadeIsTheCopysError)
{
    ScratchFolder folder("backup-checked");
    WriteFile(folder / "from.dll", "bytes");
    bool refused = false;
    // The bytes are accepted here and the preparing step then fails. Its error code comes back as
    // the result and refused stays false, which keeps a failed copy apart from a rejected one.
    DWORD result = CopyCheckedFile(
        folder / "from.dll", INVALID_FILE_ATTRIBUTES, folder / "to.dll", false,
        RealSystemCalls(), [](const std::string &) { return true; },
        []() { return static_cast<DWORD>(ERROR_ACCESS_DENIED); }, refused);
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(Exists(folder / "to.dll"));
}

// A destination a copy of the same source was being written to when it stopped: written over
// only where all its bytes are the source's first ones, through the handle that compared them.
struct OwnStartCase {
    const char *label;
    // What is at the destination, by the source's bytes: its first count of them, then extra.
    size_t sourceBytes;
    // Put after the source's first bytes. "ChangedAfterItsStart" gives 200000 matching bytes and 7
    // others, 200007 in all.
    const char *extra;
    // True when the destination must be written over, false when it must be reported as different
    // and left alone.
    bool written;
};

// Pairs each state of the destination with each limit for holding the source whole, since both
// ways of reading must come to the same decision.
class CheckedCopyOverItsOwnStart
    : public ::testing::TestWithParam<std::tuple<OwnStartCase, unsigned long long>> {};

TEST_P(CheckedCopyOverItsOwnStart, WritesOverOnlyTheStartOfTheSameCopy)
{
    const OwnStartCase &c = std::get<0>(GetParam());
    ScratchFolder folder("backup-own-start");
    std::string from = folder / "copy.dll";
    std::string to = folder / "original.dll";
    // Several pieces of the copy long, so that the comparison reads on past the first.
    std::string bytes(300000, '\0');
    // The division breaks the pattern that index * 7 alone would repeat every 256 bytes. Byte 0 is
    // 0, while byte 1024 is 7168 + 1, which is 1 in a char, so comparing against the wrong piece
    // of the source is noticed.
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 7 + index / 1000);
    WriteFile(from, bytes);
    ASSERT_TRUE(SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_READONLY));
    // Kept for later, because a destination that differs must still hold exactly these bytes after
    // the call.
    std::string there = bytes.substr(0, c.sourceBytes) + c.extra;
    WriteFile(to, there);
    WIN32_FILE_ATTRIBUTE_DATA source;
    ASSERT_TRUE(GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &source));

    CopyChecks checks;
    bool differs = false;
    // Narrows the leave to replace that the call gives: the destination is written over only if it
    // is a beginning of the source.
    checks.overItsOwnStart = true;
    // The answer is written through this pointer, so the variable has to outlive the call.
    checks.differs = &differs;
    bool refused = false;
    DWORD result = CopyCheckedFile(
        from, INVALID_FILE_ATTRIBUTES, to, true, RealSystemCalls(),
        [](const std::string &) { return true; },
        []() { return static_cast<DWORD>(ERROR_SUCCESS); }, refused, checks,
        std::get<1>(GetParam()));

    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(refused);
    // A destination that differs is reported here alone; the result is still 0 and refused still
    // false, so a caller that skips this flag would take the copy as made.
    EXPECT_EQ(differs, !c.written);
    if (!c.written) {
        EXPECT_EQ(ReadFile(to), there);
        return;
    }
    WIN32_FILE_ATTRIBUTE_DATA copy;
    ASSERT_TRUE(GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(copy.dwFileAttributes, source.dwFileAttributes);
    EXPECT_TRUE(SameTime(copy.ftLastWriteTime, source.ftLastWriteTime));
    EXPECT_EQ(ReadFile(to), bytes);
}

// An empty file counts as a start of anything, and a whole one as a start of full length.
// "LongerThanTheCopy" matches in all 300000 bytes and fails only by the 4 after them, so the
// length counts too. "AnotherFile" differs from its first byte, 'a' against 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedCopyOverItsOwnStart,
    ::testing::Combine(
        ::testing::Values(OwnStartCase{"Empty", 0, "", true},
                          OwnStartCase{"CutShort", 200000, "", true},
                          OwnStartCase{"Whole", 300000, "", true},
                          OwnStartCase{"ChangedAfterItsStart", 200000, "changed", false},
                          OwnStartCase{"LongerThanTheCopy", 300000, "more", false},
                          OwnStartCase{"AnotherFile", 0, "another program's", false}),
        ::testing::Values(kWholeReadBytes, 1000ull)),
    [](const ::testing::TestParamInfo<std::tuple<OwnStartCase, unsigned long long>> &each) {
        // Joins both parameters, as in "CutShortHeldWhole" and "CutShortReadTwice"; the label
        // alone would name two tests alike, which gtest does not allow.
        return std::string(std::get<0>(each.param).label) +
               (std::get<1>(each.param) == kWholeReadBytes ? "HeldWhole" : "ReadTwice");
    });

// The open source is shown to the caller before a byte of it is read, and refused when it says.
TEST(CheckedCopyRefusals, ASourceTheCallerRefusesOnceOpenIsNeitherReadNorWritten)
{
    ScratchFolder folder("backup-checked");
    WriteFile(folder / "from.dll", "bytes");
    CopyChecks checks;
    HANDLE shown = INVALID_HANDLE_VALUE;
    // Remembers the handle and turns the source down. It captures a local by reference, so checks
    // must not be used after shown is gone.
    checks.admit = [&shown](HANDLE source) {
        shown = source;
        return false;
    };
    bool asked = false;
    bool refused = false;
    DWORD result = CopyCheckedFile(
        folder / "from.dll", INVALID_FILE_ATTRIBUTES, folder / "to.dll", false,
        RealSystemCalls(), [&asked](const std::string &) { return asked = true; },
        []() { return static_cast<DWORD>(ERROR_SUCCESS); }, refused, checks);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(refused);
    // A valid handle proves that the caller was asked about a file already open, not about a path
    // that could name another file by the time it is read.
    EXPECT_NE(shown, INVALID_HANDLE_VALUE);
    // No hash was offered, so the refusal came before the digest was judged.
    EXPECT_FALSE(asked);
    EXPECT_FALSE(Exists(folder / "to.dll"));
}

}  // namespace
