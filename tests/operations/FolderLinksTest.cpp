// Links met by a folder removal, as an attacker would place them: a named folder that is a link
// (with and without its trailing separator), a link in the middle of the path, a link inside
// the tree, and a system without the final-path call. And reparse points that are no links: the
// product's own compressed or cloud files, removed like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuardedCalls.h"
#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::CHostLink;
using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::WriteFile;

namespace {

// Changes are carried out only where the scratch folder really is: a path is judged by what
// the system reaches through every link on it, so a removal that wrongly walked through a link
// still could not touch what the link leads to. Any other change is refused and counted.
// Restart-time entries are only recorded, so nothing of these tests waits for a restart.
void Guard(CUninstallOperations &operations, const std::string &allowed)
{
    testsupport::GuardRules rules;
    rules.throughLinks = true;
    rules.recordQueued = true;
    testsupport::GuardFileChanges(operations.systemCalls, allowed, rules);
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

// The name of a file the Windows folder holds, to see it is still there.
std::string WindowsSentinel()
{
    return WindowsFolder() + "\\win.ini";
}

// Makes the folder "real" with "inner\kept.txt" in the scratch folder: a link is only seen
// once what it points to is there.
std::string MakeRealFolder(const ScratchFolder &scratch)
{
    std::string real = scratch / "real";
    MakeFolder(real);
    MakeFolder(real + "\\inner");
    WriteFile(real + "\\inner\\kept.txt", "keep");
    return real;
}

// A scratch folder with a link to the Windows folder and one to a folder of its own, "real",
// that holds "inner\kept.txt".
class LinkedScratch {
public:
    LinkedScratch()
        : scratch_("links"),
          real_(MakeRealFolder(scratch_)),
          toWindows_(scratch_.Path(), "to windows",
                     testsupport::UpToDriveRoot(scratch_.Path()) +
                         WindowsFolder().substr(3)),
          toReal_(scratch_.Path(), "to real", "real")
    {
    }
    bool Made() const { return toWindows_.Made() && toReal_.Made() && Exists(WindowsSentinel()); }
    const std::string &Path() const { return scratch_.Path(); }
    const std::string &Real() const { return real_; }
    const std::string &ToWindows() const { return toWindows_.Path(); }
    const std::string &ToReal() const { return toReal_.Path(); }

private:
    ScratchFolder scratch_;
    std::string real_;
    CHostLink toWindows_;
    CHostLink toReal_;
};

bool StartsWith(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

TEST(FolderLinks, ANamedLinkToAProtectedFolderIsRefusedWithOrWithoutItsSeparator)
{
    LinkedScratch links;
    ASSERT_TRUE(links.Made());
    for (const std::string &path : {links.ToWindows(), links.ToWindows() + "\\",
                                    links.ToWindows() + "\\system32",
                                    links.ToWindows() + "\\.\\"}) {
        SCOPED_TRACE(path);
        CUninstallOperations operations;
        Guard(operations, links.Path());
        TraceCapture trace;
        EXPECT_EQ(kResultProtectedFolder, operations.DelDir(path.c_str()));
        std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(2u, lines.size());
        EXPECT_TRUE(StartsWith(lines[1], "Refusing to remove " + path + ": it leads to "))
            << lines[1];
        EXPECT_EQ(0, testsupport::ChangesOutside());
        EXPECT_TRUE(testsupport::QueuedChanges().empty());
        EXPECT_TRUE(Exists(links.ToWindows()));
    }
    EXPECT_TRUE(Exists(WindowsSentinel()));
}

// What the trailing separator used to defeat: the link is removed as a link, never walked.
TEST(FolderLinks, ANamedLinkElsewhereGoesAsALinkWithOrWithoutItsSeparator)
{
    LinkedScratch links;
    ASSERT_TRUE(links.Made());
    for (const std::string &path : {links.ToReal(), links.ToReal() + "\\"}) {
        SCOPED_TRACE(path);
        CUninstallOperations operations;
        Guard(operations, links.Path());
        TraceCapture trace;
        EXPECT_EQ(kResultDone, operations.DelDir(path.c_str()));
        EXPECT_TRUE(trace.Contains("Removing link " + links.ToReal() + " without following it"));
        for (const std::string &line : trace.Lines())
            EXPECT_EQ(std::string::npos, line.find(links.ToReal() + "\\inner")) << line;
        EXPECT_TRUE(Exists(links.Real() + "\\inner\\kept.txt"));
        EXPECT_EQ(0, testsupport::ChangesOutside());
    }
}

// Through a link in the middle the final path decides: a folder it leads to that is free to
// go goes, with nothing on the way removed.
TEST(FolderLinks, ThroughALinkInTheMiddleTheFolderReachedDecides)
{
    LinkedScratch links;
    ASSERT_TRUE(links.Made());
    CUninstallOperations operations;
    Guard(operations, links.Path());
    EXPECT_EQ(kResultDone, operations.DelDir((links.ToReal() + "\\inner").c_str()));
    EXPECT_FALSE(Exists(links.Real() + "\\inner"));
    EXPECT_TRUE(Exists(links.Real()));
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

// Inside a tree a link to a protected folder is kept, and so is every folder above it within
// the tree, which is not left for the restart either: nothing a restart could finish.
TEST(FolderLinks, InsideATreeALinkToAProtectedFolderKeepsItsFoldersAndQueuesNothing)
{
    LinkedScratch links;
    ASSERT_TRUE(links.Made());
    const std::string tree = links.Path() + "\\tree";
    MakeFolder(tree);
    MakeFolder(tree + "\\deeper");
    WriteFile(tree + "\\own.txt", "x");
    WriteFile(tree + "\\deeper\\own too.txt", "x");
    CHostLink inside(tree + "\\deeper", "system",
                     testsupport::UpToDriveRoot(tree + "\\deeper") + WindowsFolder().substr(3));
    ASSERT_TRUE(inside.Made());

    CUninstallOperations operations;
    Guard(operations, links.Path());
    TraceCapture trace;
    EXPECT_EQ(kResultDone, operations.DelDir(tree.c_str()));
    EXPECT_FALSE(Exists(tree + "\\own.txt"));
    EXPECT_FALSE(Exists(tree + "\\deeper\\own too.txt"));
    EXPECT_TRUE(Exists(inside.Path()));
    EXPECT_TRUE(testsupport::QueuedChanges().empty());
    EXPECT_EQ(0, operations.restartNeeded);
    EXPECT_EQ(0, testsupport::ChangesOutside());
    const std::string stays = " in place: a refused folder inside it stays";
    EXPECT_TRUE(trace.Contains("Leaving " + tree + "\\deeper\\" + stays));
    EXPECT_TRUE(trace.Contains("Leaving " + tree + "\\" + stays));
    EXPECT_TRUE(Exists(WindowsSentinel()));
}

// Before Vista the system cannot tell where a path leads: one that passes through a link is
// refused, while a path without one is removed as usual.
TEST(FolderLinks, WithoutTheFinalPathCallAPathThroughALinkIsRefused)
{
    LinkedScratch links;
    ASSERT_TRUE(links.Made());
    MakeFolder(links.Path() + "\\plain");
    MakeFolder(links.Path() + "\\plain\\inner");
    CUninstallOperations operations;
    Guard(operations, links.Path());
    operations.systemCalls.getFinalPathName = nullptr;
    TraceCapture trace;
    EXPECT_EQ(kResultProtectedFolder, operations.DelDir((links.ToReal() + "\\inner").c_str()));
    EXPECT_TRUE(trace.Contains("Refusing to remove " + links.ToReal() +
                               "\\inner: it passes through the link " + links.ToReal() +
                               ", and the system cannot tell where it leads"));
    EXPECT_TRUE(Exists(links.Real() + "\\inner\\kept.txt"));
    EXPECT_EQ(kResultDone, operations.DelDir((links.Path() + "\\plain\\inner").c_str()));
    EXPECT_FALSE(Exists(links.Path() + "\\plain\\inner"));
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

// The listing as Windows 10 gives it with CompactOS, or for a cloud placeholder: the names
// chosen here carry a reparse tag that Wine never gives.
const DWORD kTagCompressed = 0x80000017;  // IO_REPARSE_TAG_WOF
const DWORD kTagCloud = 0x9000001A;       // a cloud files placeholder
const DWORD kTagSymbolicLink = 0xA000000C;

void Tag(WIN32_FIND_DATAA &entry)
{
    std::string name = entry.cFileName;
    DWORD tag = name.compare(0, 3, "wof") == 0     ? kTagCompressed
                : name.compare(0, 5, "cloud") == 0 ? kTagCloud
                : name.compare(0, 7, "symlink") == 0 ? kTagSymbolicLink
                                                     : 0;
    if (tag != 0) {
        entry.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        entry.dwReserved0 = tag;
    }
}

HANDLE WINAPI TaggedFindFirst(LPCSTR pattern, LPWIN32_FIND_DATAA entry)
{
    HANDLE listing = FindFirstFileA(pattern, entry);
    if (listing != INVALID_HANDLE_VALUE)
        Tag(*entry);
    return listing;
}

BOOL WINAPI TaggedFindNext(HANDLE listing, LPWIN32_FIND_DATAA entry)
{
    BOOL more = FindNextFileA(listing, entry);
    if (more)
        Tag(*entry);
    return more;
}

// The same tags in the listing the NT family's walk reads through the folder's handle.
BOOL TaggedListOpen(HANDLE folder, const wchar_t *path, std::vector<OpenFolderEntry> *entries)
{
    if (!RealSystemCalls().listOpenFolder(folder, path, entries))
        return FALSE;
    for (OpenFolderEntry &entry : *entries) {
        WIN32_FIND_DATAA record = {};
        WideCharToMultiByte(CP_ACP, 0, entry.name.c_str(), -1, record.cFileName, MAX_PATH,
                            nullptr, nullptr);
        record.dwFileAttributes = entry.attributes;
        Tag(record);
        entry.attributes = record.dwFileAttributes;
        entry.reparseTag = record.dwReserved0;
    }
    return TRUE;
}

TEST(FolderLinks, ReparsePointsThatAreNoLinksAreRemovedLikeAnyOther)
{
    ScratchFolder scratch("links");
    const std::string tree = scratch / "tree";
    MakeFolder(tree);
    MakeFolder(tree + "\\wof folder");
    MakeFolder(tree + "\\symlinked");
    const std::string files[] = {tree + "\\wof core.dll", tree + "\\cloud manual.pdf",
                                 tree + "\\wof folder\\inner.dat", tree + "\\wof busy.dll"};
    for (const std::string &file : files)
        WriteFile(file, "product");
    SetFileAttributesA(files[0].c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    // A real folder the listing calls a symbolic link: removed as a link, its content unseen.
    WriteFile(tree + "\\symlinked\\unseen.txt", "x");
    restartqueue::CHeldOpen busy(files[3]);
    ASSERT_TRUE(busy.IsHeld());

    CUninstallOperations operations;
    Guard(operations, scratch.Path());
    operations.systemCalls.findFirstFile = TaggedFindFirst;
    operations.systemCalls.findNextFile = TaggedFindNext;
    if (operations.systemCalls.listOpenFolder != nullptr)
        operations.systemCalls.listOpenFolder = TaggedListOpen;
    TraceCapture trace;
    EXPECT_EQ(kResultDone, operations.DelDir(tree.c_str()));

    // Compressed and cloud files go, the read-only system one once its attributes are reset;
    // a compressed folder is walked and goes with its content.
    EXPECT_FALSE(Exists(files[0]));
    EXPECT_FALSE(Exists(files[1]));
    EXPECT_FALSE(Exists(tree + "\\wof folder"));
    EXPECT_TRUE(trace.Contains("Succeeded deleting " + files[2]));
    // One in use waits for the restart like any file, and the run asks for one.
    EXPECT_TRUE(Exists(files[3]));
    ASSERT_FALSE(testsupport::QueuedChanges().empty());
    EXPECT_EQ(files[3], testsupport::QueuedChanges()[0]);
    EXPECT_EQ(1, operations.restartNeeded);
    // The link is never walked.
    EXPECT_TRUE(trace.Contains("Removing link " + tree + "\\symlinked without following it"));
    for (const std::string &line : trace.Lines())
        EXPECT_EQ(std::string::npos, line.find("unseen.txt")) << line;
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

}  // namespace
