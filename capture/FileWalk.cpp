// A folder tree walked with the fastest listing the system has: FindFirstFileExA with basic
// information and large fetches on Windows 7 and later, with full information on older NT, and
// FindFirstFileA on the 9x family, which has no FindFirstFileExA.
#include "FileWalk.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ContentMarks.h"
#include "OwnedHandles.h"
#include "PathText.h"
#include "SnapshotLines.h"
#include "SnapshotWriter.h"

// Takes the place of a content mark when a file could not be read, so its entry still has that
// field.
const char kUnreadContent[] = "unread";

namespace {

// The function is looked up at run time: a direct import would keep the program from loading on a
// system whose KERNEL32 lacks it.
typedef HANDLE(WINAPI *FindFirstExFn)(LPCSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS,
                                      LPVOID, DWORD);

// Windows 7's values, which older headers and systems do not know.
const FINDEX_INFO_LEVELS kInfoBasic = static_cast<FINDEX_INFO_LEVELS>(1);
const DWORD kLargeFetch = 2;

// The listings from fastest to slowest; First only ever moves towards the end of this list.
enum ListingKind { kListBasicLarge, kListStandard, kListPlain };

struct Lister {
    FindFirstExFn findFirstEx = nullptr;
    ListingKind kind = kListPlain;

    Lister()
    {
        // KERNEL32 is loaded in every process, so the handle is borrowed and needs no release.
        HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        if (kernel != nullptr)
            findFirstEx = reinterpret_cast<FindFirstExFn>(
                reinterpret_cast<void *>(GetProcAddress(kernel, "FindFirstFileExA")));
        kind = findFirstEx != nullptr ? kListBasicLarge : kListPlain;
    }

    // Steps down to an older listing when the system refuses a newer one, once for the walk.
    HANDLE First(const std::string &pattern, WIN32_FIND_DATAA &data)
    {
        // Each pass either returns or moves to an older listing, so the loop runs three times at
        // most. An NT older than Windows 7 refuses the basic level with ERROR_INVALID_PARAMETER,
        // moves to the standard one and stays there for the folders that follow.
        for (;;) {
            HANDLE listing = INVALID_HANDLE_VALUE;
            if (kind == kListBasicLarge)
                listing = findFirstEx(pattern.c_str(), kInfoBasic, &data, FindExSearchNameMatch,
                                      nullptr, kLargeFetch);
            else if (kind == kListStandard)
                listing = findFirstEx(pattern.c_str(), FindExInfoStandard, &data,
                                      FindExSearchNameMatch, nullptr, 0);
            else
                return FindFirstFileA(pattern.c_str(), &data);
            if (listing != INVALID_HANDLE_VALUE)
                return listing;
            DWORD error = GetLastError();
            // An invalid parameter is a reason to step down only from the newest listing; from the
            // standard one it is returned as an ordinary failure.
            if (error == ERROR_INVALID_PARAMETER && kind == kListBasicLarge) {
                kind = kListStandard;
            } else if (error == ERROR_CALL_NOT_IMPLEMENTED) {
                // A system may export the function as a mere stub. The standard listing would meet
                // the same stub, so it is skipped.
                kind = kListPlain;
            } else {
                // Walk reads the last error after this returns to tell an empty drive root from a
                // refusal.
                SetLastError(error);
                return listing;
            }
        }
    }
};

// Holds what is needed from the find data, so the listing can be closed before any subfolder is
// entered.
struct Child {
    std::string name;
    DWORD attributes;
    unsigned long long size;
    FILETIME written;
};

std::string ChildFields(const Child &child)
{
    // The link test comes first because a junction carries the directory bit as well.
    const char *kind = (child.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? "link"
                       : (child.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "dir"
                                                                            : "file";
    // The longest result is 51 characters and the terminator: 4 for the kind, 20 for the size, 8
    // for the attributes, 16 for the time and 3 tabs. A 1024-byte file with attributes 0x20 begins
    // with file, 1024, 00000020.
    char fields[96];
    snprintf(fields, sizeof fields, "%s\t%llu\t%08lX\t%08lX%08lX", kind, child.size,
             static_cast<unsigned long>(child.attributes),
             static_cast<unsigned long>(child.written.dwHighDateTime),
             static_cast<unsigned long>(child.written.dwLowDateTime));
    return fields;
}

// Folders in files have only their direct contents hashed; those in trees are hashed at every
// depth.
bool HashesFilesOf(const HashedFolders &hashed, const std::string &folder)
{
    for (const std::string &direct : hashed.files)
        if (FoldedCase(direct) == FoldedCase(folder))
            return true;
    for (const std::string &tree : hashed.trees)
        if (IsPathAtOrBelow(folder, tree))
            return true;
    return false;
}

// Writes depth first, each folder's entry directly before its contents. The starting folder gets
// no entry of its own.
void Walk(Lister &lister, const std::string &folder, const char *section,
          const HashedFolders &hashed, CSnapshotWriter &writer)
{
    WIN32_FIND_DATAA data;
    COwnedListing listing(lister.First(folder + "\\*", data));
    if (!listing.Valid()) {
        DWORD error = GetLastError();
        // An empty drive root lists nothing at all; any other refusal is an error.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
            writer.Error(section, folder, error);
        return;
    }
    std::vector<Child> children;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        Child child;
        child.name = name;
        child.attributes = data.dwFileAttributes;
        // The cast comes before the shift because shifting a 32-bit DWORD by 32 is undefined. A
        // high part of 1 and a low part of 0 give 4294967296.
        child.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                     data.nFileSizeLow;
        if ((child.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            child.size = 0;
        child.written = data.ftLastWriteTime;
        children.push_back(child);
    } while (FindNextFileA(listing.Get(), &data));
    // FindNextFileA fails at the end and on an error alike, so its code is read before another
    // call can replace it. After an error, the children found so far are still written.
    DWORD ended = GetLastError();
    if (ended != ERROR_NO_MORE_FILES)
        writer.Error(section, folder, ended);
    // Closed before the descent, so a deep tree does not keep one search handle open per level.
    listing.Close();

    // The order of a listing depends on the file system. Sorting gives the same tree the same
    // order in every snapshot.
    std::sort(children.begin(), children.end(), [](const Child &left, const Child &right) {
        return CompareNames(left.name, right.name) < 0;
    });
    // Stays null for folders that are not hashed, and their files' entries then end after the
    // time, with no mark field.
    std::unique_ptr<CContentMarks> marks;
    if (HashesFilesOf(hashed, folder))
        marks.reset(new CContentMarks(folder));
    for (const Child &child : children) {
        std::string path = folder + "\\" + child.name;
        bool folderEntry = (child.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool link = (child.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        std::string fields = ChildFields(child);
        if (marks && !folderEntry && !link) {
            DWORD error = 0;
            std::string mark = marks->MarkOf(child.name, error);
            // An empty mark means the content could not be read. The error is recorded, but the
            // file's entry is still written, so it does not look absent.
            if (mark.empty()) {
                writer.Error(section, path, error);
                mark = kUnreadContent;
            }
            fields += "\t" + mark;
        }
        writer.Entry(section, path, "", fields);
        // Links are recorded but not entered: a junction pointing to a folder above it would make
        // the walk endless.
        if (folderEntry && !link)
            Walk(lister, path, section, hashed, writer);
    }
}

}  // namespace

void WalkFolderTree(const std::string &folder, const char *section, const HashedFolders &hashed,
                    CSnapshotWriter &writer)
{
    // One Lister serves the whole tree, so a listing the system has refused is not tried again in
    // each folder.
    Lister lister;
    Walk(lister, folder, section, hashed, writer);
}
