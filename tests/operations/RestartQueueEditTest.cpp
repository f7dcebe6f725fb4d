// Taking a run's restart-time deletions back out of the queue of the running family, and
// leaving every other entry exactly as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ComparablePaths.h"
#include "RestartQueue.h"
#include "RestartQueueEdit.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// The value is a REG_MULTI_SZ read in pairs, a source and then its destination; an empty
// destination means the source is deleted at restart.
const char kPending[] = "PendingFileRenameOperations";

// The NT queue's value as it was, put back at destruction.
class CPendingValueBackup {
public:
    CPendingValueBackup() : existed_(Read(bytes_)) {}
    ~CPendingValueBackup()
    {
        // A value that was absent is deleted again, so entries a test queued never wait for a real
        // restart.
        if (existed_)
            Write(bytes_);
        else
            Delete();
    }
    CPendingValueBackup(const CPendingValueBackup &) = delete;
    CPendingValueBackup &operator=(const CPendingValueBackup &) = delete;

    // Returns false when the key cannot be opened or the value cannot be read. In the second case
    // bytes is emptied; in the first it is left as it came.
    static bool Read(std::string &bytes)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != 0)
            return false;
        char data[8192];
        DWORD size = sizeof data;
        LONG read = RegQueryValueExA(key, kPending, nullptr, nullptr,
                                     reinterpret_cast<BYTE *>(data), &size);
        RegCloseKey(key);
        // Pointer and length are given because the data holds embedded nulls, which a plain
        // C-string assignment would stop at.
        bytes.assign(data, read == ERROR_SUCCESS ? size : 0);
        return read == ERROR_SUCCESS;
    }
    // Stores the bytes as they are: the caller supplies every terminator, including the extra null
    // that ends the list.
    static void Write(const std::string &bytes)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != 0)
            return;
        RegSetValueExA(key, kPending, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE *>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    static void Delete()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != 0)
            return;
        RegDeleteValueA(key, kPending);
        RegCloseKey(key);
    }

private:
    // Must stay declared before existed_: members are initialised in this order, and Read fills
    // bytes_ while existed_ is being initialised.
    std::string bytes_;
    bool existed_;
};

class RestartQueueEdit : public ::testing::Test {
protected:
    RestartQueueEdit() : folder_("queue-edit")
    {
        // The files really exist so that the system can give them a short form; "elsewhere.dll",
        // used below, is only ever a name.
        for (const char *name : {"restored.dll", "decoy.dll", "renamed.dll", "restored too.dll"})
            WriteFile(folder_ / name, "x");
    }

    bool OnNt() const { return GetPlatformId() == VER_PLATFORM_WIN32_NT; }

    std::string Path(const char *name) const { return folder_ / name; }

    // Members are destroyed in reverse, so wininit.ini and the registry value are put back before
    // the scratch folder goes.
    ScratchFolder folder_;
    CPendingValueBackup pending_;
    restartqueue::CWininitBackup wininit_;
};

TEST_F(RestartQueueEdit, TakesOutOnlyTheDeletionsOfWhatIsBack)
{
    std::string before;
    if (OnNt()) {
        // Two deletions to take out (one in its short form), a rename and a deletion to keep.
        std::string list;
        // Four pairs: restored.dll to nothing, renamed.dll to elsewhere.dll, restored too.dll to
        // nothing, decoy.dll to nothing. Each string gets its own null, so an empty destination is
        // a lone null.
        for (const std::string &entry :
             {"\\??\\" + Path("restored.dll"), std::string(),
              "\\??\\" + Path("renamed.dll"), "\\??\\" + Path("elsewhere.dll"),
              "\\??\\" + restartqueue::ShortPath(Path("restored too.dll")), std::string(),
              "\\??\\" + Path("decoy.dll"), std::string()})
            list += entry + '\0';
        CPendingValueBackup::Write(list + '\0');
        // The three closing nulls end the decoy's name, its empty destination and the list.
        before = "\\??\\" + Path("renamed.dll") + '\0' + "\\??\\" + Path("elsewhere.dll") +
                 '\0' + "\\??\\" + Path("decoy.dll") + '\0' + '\0' + '\0';
    } else {
        // Covers both spellings of the key, "NUL" and "nul", and repeats restored.dll under
        // [other], where it is not a queued deletion and has to survive.
        WriteFile(restartqueue::WininitPath(),
                  "[rename]\r\nNUL=" + restartqueue::ShortPath(Path("restored.dll")) +
                      "\r\nnul=" + restartqueue::ShortPath(Path("restored too.dll")) +
                      "\r\nNUL=" + Path("decoy.dll") + "\r\n" + Path("renamed.dll") +
                      "=x\r\n[other]\r\nNUL=" + Path("restored.dll") + "\r\n");
        before = "[rename]\r\nNUL=" + Path("decoy.dll") + "\r\n" + Path("renamed.dll") +
                 "=x\r\n[other]\r\nNUL=" + Path("restored.dll") + "\r\n";
    }
    // The entry was queued in its short form yet is looked up by the long path, so both must
    // compare equal.
    EXPECT_EQ(QueuedDeletions().count(ComparablePath(Path("restored too.dll"))), 1u);

    std::vector<std::string> dropped;
    // renamed.dll is asked for too, but it is queued only as the source of a rename, so two
    // entries are dropped and not three.
    EXPECT_EQ(DropQueuedDeletions({ComparablePath(Path("restored.dll")),
                                   ComparablePath(Path("restored too.dll")),
                                   ComparablePath(Path("renamed.dll"))},
                                  dropped),
              0u);

    EXPECT_EQ(dropped.size(), 2u);
    std::string after;
    if (OnNt())
        CPendingValueBackup::Read(after);
    else
        after = testsupport::ReadFile(restartqueue::WininitPath());
    // The rename and the decoy's deletion are exactly as they were.
    EXPECT_EQ(after, before);
    std::set<std::string> left = QueuedDeletions();
    EXPECT_EQ(left.count(ComparablePath(Path("restored.dll"))), 0u);
    EXPECT_EQ(left.count(ComparablePath(Path("decoy.dll"))), 1u);
}

TEST_F(RestartQueueEdit, TheNtQueueGoesWhenNothingIsLeftInIt)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family queues in wininit.ini";
    // One deletion only: the name's null, the empty destination's null and the null that ends the
    // list.
    std::string list = "\\??\\" + Path("restored.dll") + '\0' + '\0' + '\0';
    CPendingValueBackup::Write(list);
    std::vector<std::string> dropped;
    EXPECT_EQ(DropQueuedDeletions({ComparablePath(Path("restored.dll"))}, dropped), 0u);
    std::string after;
    // The value itself must be gone, not left behind as an empty list.
    EXPECT_FALSE(CPendingValueBackup::Read(after)) << after;
}

// A 32-bit run on 64-bit Windows queues what it met in its System32 under SysWOW64's name, and
// what it reached through Sysnative under the native System32's: taken out, each is found under
// that name, and the entry of its twin in the other folder, another program's, stays. On a
// 32-bit Windows each name is queued as it is.
TEST_F(RestartQueueEdit, TakesOutARunsDeletionUnderTheNameTheRunQueuedItUnder)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has one System32";
    // Starts as FALSE so that a failed call leaves the names as the run has them.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    // A result of MAX_PATH or more would be the size needed, with no usable path in the buffer.
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    std::string windows(folder, length);
    std::string name = testsupport::UniqueName("cvhook") + ".dll";
    struct EntryCase {
        std::string asRun;
        std::string queued;  // under WOW64; elsewhere the name as the run has it
        std::string twin;
    };
    // In the first case the twin is spelled just like the run's own name, System32, while the
    // run's entry sits under SysWOW64. Matching by spelling alone would take out the wrong entry.
    const EntryCase cases[] = {
        {windows + "\\System32\\" + name, windows + "\\SysWOW64\\" + name,
         windows + "\\System32\\" + name},
        {windows + "\\Sysnative\\" + name, windows + "\\System32\\" + name,
         windows + "\\SysWOW64\\" + name},
    };
    for (const EntryCase &c : cases) {
        std::string queued = wow64 ? c.queued : c.asRun;
        std::string list = "\\??\\" + queued + '\0' + '\0';
        // Queued only under WOW64: elsewhere the first case's twin is the very name the run
        // queued.
        if (wow64)
            list += "\\??\\" + c.twin + '\0' + '\0';
        CPendingValueBackup::Write(list + '\0');

        EXPECT_EQ(QueuedDeletions().count(QueuedEntryOf(ComparablePath(c.asRun))), 1u)
            << c.asRun;
        std::vector<std::string> dropped;
        // The path goes in as the run knows it, without QueuedEntryOf, so the translation to the
        // queued name has to happen inside the call.
        EXPECT_EQ(DropQueuedDeletions({ComparablePath(c.asRun)}, dropped), 0u);
        // Stops the test here if nothing was dropped, since dropped[0] is read next.
        ASSERT_EQ(dropped.size(), 1u) << c.asRun;
        EXPECT_EQ(lstrcmpiA(dropped[0].c_str(), queued.c_str()), 0) << dropped[0];
        // Without WOW64 the count is 0 in both cases: the first twin is the entry just dropped,
        // and the second was never queued.
        EXPECT_EQ(QueuedDeletions().count(ComparablePath(c.twin)), wow64 ? 1u : 0u) << c.twin;
    }
}

}  // namespace
