// wininit.ini edited in place: the real file in the prefix's Windows folder, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"
#include "WininitFile.h"

using restartqueue::CHeldOpen;
using restartqueue::CWininitBackup;
using restartqueue::ShortPath;
using restartqueue::WininitPath;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

// Already in 8.3 form and missing here, so the system gives no other short form for it.
const char kScheduled[] = "C:\\PROGRA~1\\APP\\X.DLL";
// The complete line an edit is expected to add, ending in CR LF whatever line endings the file
// already has. Under [rename], NUL as the target means that the file is deleted at restart.
const std::string kEntry = std::string("NUL=") + kScheduled + "\r\n";

// The before text is written only when fileExists is set, which keeps a missing file apart from an
// empty one although both have an empty before. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct EditCase {
    const char *name;
    bool fileExists;
    std::string before;
    std::string after;
};

// googletest finds this by argument-dependent lookup, so it must stay in EditCase's namespace;
// otherwise failures would show the struct as raw bytes.
void PrintTo(const EditCase &edit, std::ostream *out)
{
    *out << edit.name;
}

class WininitEdit : public testing::TestWithParam<EditCase> {
protected:
    // As a fixture member it is built before each case's body and destroyed after it, so it spans
    // every change the case makes to the real file.
    CWininitBackup backup_;
};

TEST_P(WininitEdit, AddsOneEntryAndKeepsEveryOtherByte)
{
    const EditCase &edit = GetParam();
    // Clears what is there first, so that a case without a file really starts without one; a
    // failure because nothing exists does not matter.
    DeleteFileA(WininitPath().c_str());
    if (edit.fileExists)
        WriteFile(WininitPath(), edit.before);

    EXPECT_EQ(0u, EditWininitAddDelete(kScheduled));
    EXPECT_EQ(edit.after, ReadFile(WininitPath()));
}

// The rows pin down where the entry goes: at the end of [rename], just before the next header, or
// in a new [rename] at the end of the file when none is found. The header is matched by exact
// case, so [Rename] gets a second section after it. An unfinished line is completed with only what
// it lacks: a final CR gains just its LF, while a lone LF counts as complete and stays.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WininitEdit,
    testing::Values(
        EditCase{"SectionFollowedByAnother", true,
                 "[rename]\r\nNUL=C:\\OLD.TMP\r\n[other]\r\nA=1\r\n",
                 "[rename]\r\nNUL=C:\\OLD.TMP\r\n" + kEntry + "[other]\r\nA=1\r\n"},
        EditCase{"Missing", false, "", "[rename]\r\n" + kEntry},
        EditCase{"Empty", true, "", "[rename]\r\n" + kEntry},
        EditCase{"WithoutSection", true, "[boot]\r\nA=1\r\n",
                 "[boot]\r\nA=1\r\n[rename]\r\n" + kEntry},
        EditCase{"SectionLast", true, "[boot]\r\nA=1\r\n[rename]\r\nNUL=C:\\OLD.TMP\r\n",
                 "[boot]\r\nA=1\r\n[rename]\r\nNUL=C:\\OLD.TMP\r\n" + kEntry},
        EditCase{"CapitalRNotRecognised", true, "[Rename]\r\nNUL=C:\\OLD.TMP\r\n",
                 "[Rename]\r\nNUL=C:\\OLD.TMP\r\n[rename]\r\n" + kEntry},
        EditCase{"OtherBytesUntouched", true,
                 "[x]\r\nK=\xe4\xf6\x01\x7f\r\n[rename]\r\n[y]\r\nB=\xff\r\n",
                 "[x]\r\nK=\xe4\xf6\x01\x7f\r\n[rename]\r\n" + kEntry + "[y]\r\nB=\xff\r\n"},
        // An unterminated last line is ended first, so nothing is glued onto it.
        EditCase{"NoFinalLineBreakWithoutSection", true, "[boot]\r\nA=1",
                 "[boot]\r\nA=1\r\n[rename]\r\n" + kEntry},
        EditCase{"NoFinalLineBreakSectionLast", true, "[rename]\r\nNUL=C:\\OLD.TMP",
                 "[rename]\r\nNUL=C:\\OLD.TMP\r\n" + kEntry},
        EditCase{"HeaderAloneWithoutLineBreak", true, "[rename]", "[rename]\r\n" + kEntry},
        EditCase{"LastLineEndedByCarriageReturnOnly", true, "[rename]\r",
                 "[rename]\r\n" + kEntry},
        EditCase{"LineFeedEndingKept", true, "[rename]\n", "[rename]\n" + kEntry}),
    [](const testing::TestParamInfo<EditCase> &each) { return each.param.name; });

// The second entry must land after the first, not directly below the header, and both must stay
// above [other].
TEST(Wininit, TwoEntriesStayInTheirOrderBeforeTheNextSection)
{
    CWininitBackup backup;
    WriteFile(WininitPath(), "[rename]\r\n[other]\r\nA=1\r\n");
    EXPECT_EQ(0u, EditWininitAddDelete("C:\\FIRST.DLL"));
    EXPECT_EQ(0u, EditWininitAddDelete("C:\\SECOND.DLL"));
    EXPECT_EQ("[rename]\r\nNUL=C:\\FIRST.DLL\r\nNUL=C:\\SECOND.DLL\r\n[other]\r\nA=1\r\n",
              ReadFile(WininitPath()));
}

TEST(Wininit, AnExistingPathIsWrittenInItsShortForm)
{
    CWininitBackup backup;
    DeleteFileA(WininitPath().c_str());
    ScratchFolder folder("wininit long name");
    std::string file = folder / "a long file name.dll";
    // The file has to exist before ShortPath is asked, since the system gives a short form only
    // for what is on disk.
    WriteFile(file, "payload");
    std::string shortForm = ShortPath(file);
    // Without a distinct short form the comparison below would pass even if the long path were
    // written unchanged.
    ASSERT_NE(file, shortForm);

    // Through the operations object, the way the removals reach it.
    CUninstallOperations operations;
    EXPECT_EQ(0u, operations.AddWininitDelete(file.c_str()));
    EXPECT_EQ("[rename]\r\nNUL=" + shortForm + "\r\n", ReadFile(WininitPath()));
}

TEST(Wininit, APathBeyondThePathSizeIsWrittenWholeNeverCut)
{
    CWininitBackup backup;
    DeleteFileA(WininitPath().c_str());
    // 3 + 300 + 6 = 309 characters, beyond MAX_PATH's 260. Nothing exists at this path, so no
    // short form can shorten it.
    std::string path = "C:\\" + std::string(300, 'a') + "\\x.dll";
    EXPECT_EQ(0u, EditWininitAddDelete(path.c_str()));
    EXPECT_EQ("[rename]\r\nNUL=" + path + "\r\n", ReadFile(WininitPath()));
}

TEST(Wininit, AFileHeldOpenByAnotherProgramIsLeftAsItWas)
{
    CWininitBackup backup;
    const std::string before = "[rename]\r\nNUL=C:\\OLD.TMP\r\n";
    WriteFile(WininitPath(), before);
    {
        CHeldOpen holder(WininitPath());
        ASSERT_TRUE(holder.IsHeld());
        // The edit returns the Win32 error code itself, with 0 for success, so the caller can tell
        // a sharing conflict from other failures.
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), EditWininitAddDelete(kScheduled));
    }
    // Read only after the inner scope has destroyed the holder, so its handle cannot get in the
    // way.
    EXPECT_EQ(before, ReadFile(WininitPath()));
    EXPECT_TRUE(Exists(WininitPath()));
}

// Larger than any free stretch of a 32-bit address space, so the whole file cannot be viewed;
// the host keeps it sparse, so it costs no disk space.
const DWORD kUnviewableSize = 0x70000000;

// The edit has to fail here, and the failure must leave no trace in the file's size, although
// adding an entry needs a larger file.
TEST(Wininit, AFileTooLargeToViewIsCutBackToItsOldSize)
{
    CWininitBackup backup;
    {
        HANDLE file = CreateFileA(WininitPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        LONG high = 0;
        // 0x70000000 is below 0x7FFFFFFF, so the cast to LONG stays positive; with high at 0 the
        // position is exactly 1.75 GiB.
        SetFilePointer(file, static_cast<LONG>(kUnviewableSize), &high, FILE_BEGIN);
        BOOL grown = SetEndOfFile(file);
        // Closed before the assertion, which would leave the test at once, and before the edit,
        // which this handle's share mode of 0 would lock out.
        CloseHandle(file);
        ASSERT_TRUE(grown);
    }
    EXPECT_NE(0u, EditWininitAddDelete(kScheduled));

    // The size comes from the directory data, so the huge file is never read.
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(WininitPath().c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(0u, data.nFileSizeHigh);
    EXPECT_EQ(kUnviewableSize, data.nFileSizeLow);
    DeleteFileA(WininitPath().c_str());
}

}  // namespace
