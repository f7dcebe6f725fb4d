// A file opened or made inside an open folder answers as CreateFileA does for the whole path:
// the same handle or failure, the same error, the same bytes and attributes left behind; and
// the names the name calls would read otherwise are told apart.
#include <gtest/gtest.h>

#include <string>

#include "OpenEntryCalls.h"
#include "OwnedHandles.h"
#include "SystemCalls.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchFolder;

// One Result is filled for each way of opening, and the test compares the two field by field.
// bytes is read back whenever a plain file stands at the path, even after a failed open: in the
// row "made new where one is" it holds "old bytes", which shows that the refusal left the file
// alone.
struct Result {
    bool opened = false;
    DWORD error = 0;
    std::string bytes;  // after writing "new" through the handle, where it opened
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
};

// Writes through the handle, closes it and looks at what the name holds then.
Result Finish(HANDLE handle, DWORD error, const std::string &path)
{
    Result result;
    result.opened = handle != INVALID_HANDLE_VALUE;
    result.error = error;
    if (result.opened) {
        DWORD put = 0;
        // The three bytes land at the start of the file, so what is read back tells whether the
        // open kept the old content: "old bytes" becomes "new bytes" after OPEN_EXISTING or
        // OPEN_ALWAYS, but just "new" after CREATE_ALWAYS or TRUNCATE_EXISTING.
        EXPECT_TRUE(WriteFile(handle, "new", 3, &put, nullptr));
        // Closed before the file is read back, because most rows open it with sharing 0, which
        // would make a second open for reading fail.
        CloseHandle(handle);
    }
    result.attributes = GetFileAttributesA(path.c_str());
    if (result.attributes != INVALID_FILE_ATTRIBUTES &&
        (result.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        result.bytes = testsupport::ReadFile(path);
    return result;
}

TEST(CreateFileIn, AnswersAsCreateFileForTheWholePath)
{
    const SystemCalls &calls = RealSystemCalls();
    if (calls.createFileIn == nullptr)
        GTEST_SKIP() << "the 9x family opens by name only";
    enum Before { kAbsent, kPlain, kReadOnly, kFolder };
    struct Case {
        const char *label;
        Before before;
        DWORD access;
        DWORD sharing;
        DWORD disposition;
        DWORD flags;
    };
    // flags carries attributes in some rows and open flags in the last, as the flags argument of
    // CreateFileA takes both. Finish reads the attributes back, so a file made hidden one way has
    // to be hidden the other way too.
    const Case cases[] = {
        {"made new", kAbsent, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE},
        {"made new, hidden", kAbsent, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN},
        {"made new where one is", kPlain, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL},
        {"opened", kPlain, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},
        {"opened where none is", kAbsent, GENERIC_WRITE, 0, OPEN_EXISTING, 0},
        {"opened read-only for writing", kReadOnly, GENERIC_WRITE, 0, OPEN_EXISTING, 0},
        {"a folder opened as a file", kFolder, GENERIC_WRITE, 0, OPEN_EXISTING, 0},
        {"made new where a folder is", kFolder, GENERIC_WRITE, 0, CREATE_NEW, 0},
        {"made or overwritten, absent", kAbsent, GENERIC_WRITE, 0, CREATE_ALWAYS, 0},
        {"made or overwritten, present", kPlain, GENERIC_WRITE, 0, CREATE_ALWAYS, 0},
        {"opened or made, present", kPlain, GENERIC_WRITE, 0, OPEN_ALWAYS, 0},
        {"opened or made, absent", kAbsent, GENERIC_WRITE, 0, OPEN_ALWAYS, 0},
        {"emptied", kPlain, GENERIC_WRITE, 0, TRUNCATE_EXISTING, 0},
        {"emptied where none is", kAbsent, GENERIC_WRITE, 0, TRUNCATE_EXISTING, 0},
        {"written through, sequential", kAbsent, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
         FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Result results[2];
        for (int way = 0; way < 2; ++way) {
            // Each way gets a folder of its own; in a shared one the file made by the first way
            // would turn the second way's CREATE_NEW into a failure.
            ScratchFolder scratch("create-in");
            const std::string path = scratch / "data.bin";
            if (c.before == kPlain || c.before == kReadOnly)
                testsupport::WriteFile(path, "old bytes");
            if (c.before == kReadOnly) {
                ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
            }
            if (c.before == kFolder)
                testsupport::MakeFolder(path);
            HANDLE handle = INVALID_HANDLE_VALUE;
            if (way == 0) {
                handle = CreateFileA(path.c_str(), c.access, c.sharing, nullptr, c.disposition,
                                     c.flags, nullptr);
            } else {
                // CreateFileA needs FILE_FLAG_BACKUP_SEMANTICS to open a folder at all.
                COwnedHandle folder(CreateFileA(scratch.Path().c_str(), FILE_LIST_DIRECTORY,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                    FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
                ASSERT_TRUE(folder.Valid());
                handle = calls.createFileIn(folder.Get(), L"data.bin", path.c_str(), c.access,
                                            c.sharing, c.disposition, c.flags);
            }
            // Read before Finish, whose own calls could overwrite it. It is compared after a
            // successful open as well: CREATE_ALWAYS and OPEN_ALWAYS on a file that is there
            // succeed and still set ERROR_ALREADY_EXISTS.
            DWORD error = GetLastError();
            results[way] = Finish(handle, error, path);
            // The attribute would make DeleteFile refuse the file, so it is taken off before
            // scratch goes out of scope. Finish has already recorded the attributes, so the
            // comparison is not touched.
            if (c.before == kReadOnly)
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        EXPECT_EQ(results[0].opened, results[1].opened);
        EXPECT_EQ(results[0].error, results[1].error);
        EXPECT_EQ(results[0].bytes, results[1].bytes);
        EXPECT_EQ(results[0].attributes, results[1].attributes);
    }
}

TEST(CreateFileIn, NamesTheNameCallsReadOtherwiseAreTold)
{
    if (RealSystemCalls().createFileIn == nullptr)
        GTEST_SKIP() << "the 9x family opens by name only";
    struct Case {
        const wchar_t *name;
        bool asItIs;
    };
    // The Win32 name rules drop a closing dot or space, take NUL, COM1 and even con.txt for
    // devices, a colon for the start of a stream name and a slash for a separator; ?, * and a tab
    // may not stand in a name. A leading dot and an inner space are kept.
    const Case cases[] = {
        {L"hook.dll", true},   {L"read me.txt", true}, {L".profile", true},
        {L"trailing.", false}, {L"trailing ", false},  {L"..", false},
        {L"NUL", false},       {L"con.txt", false},    {L"COM1", false},
        {L"lpt9.log", false},  {L"a?b", false},        {L"a*", false},
        {L"x:stream", false},  {L"a/b", false},        {L"tab\there", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(c.asItIs, NameCallsTakeAsItIs(c.name));
    }
}

}  // namespace
