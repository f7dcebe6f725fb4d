// Wording of the preview's change lines, and the folding of folder trees.
#include "PreviewReport.h"

#include "ComparablePaths.h"

namespace {

// Tells whether a change can be folded into a folder's line. Keys, values, processes and the like
// never are, nor is a path without a comparable form.
bool IsPathChange(const RecordedChange &change)
{
    switch (change.kind) {
    case kChangeDeleteFile:
    case kChangeDeleteShortcut:
    case kChangeDeleteLink:
    case kChangeRemoveFolder:
    case kChangeAtRestart:
        return !change.comparable.empty();
    default:
        return false;
    }
}

// A restart entry may be a file or a folder, so its kind alone does not decide.
bool IsFolderChange(const RecordedChange &change)
{
    return change.kind == kChangeRemoveFolder ||
           (change.kind == kChangeAtRestart && change.isFolder);
}

std::string Plural(size_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The meaning of detail depends on the kind: a shortcut's target, a value's name, an error number
// or a win.ini entry.
std::string Describe(const RecordedChange &change)
{
    switch (change.kind) {
    case kChangeDeleteFile:
        return "delete file: " + change.path;
    case kChangeDeleteShortcut:
        return "delete shortcut: " + change.path + " (to " + change.detail + ")";
    case kChangeDeleteLink:
        return "delete link: " + change.path;
    case kChangeRemoveFolder:
        return "delete folder: " + change.path;
    case kChangeAtRestart:
        return "at restart: " + change.path;
    case kChangeDeleteKey:
        return "delete key: " + change.path;
    case kChangeDeleteValue:
        return "delete value: \"" + change.detail + "\" of " +
               (change.path.empty() ? std::string("an unnamed key") : change.path);
    case kChangeStopProcess:
        return "stop process: " + change.path;
    case kChangeStartTool:
        return "start: " + change.path;
    case kChangeToolMissing:
        return "cannot start: " + change.path + " (error " + change.detail + ")";
    case kChangeWinIniEntry:
        return "delete win.ini entry: " + change.detail + " (" + change.path + ")";
    case kChangeKeywordUnresolved:
        return "folder keyword " + change.path + " cannot be resolved here: the item removes "
                                                 "nothing";
    }
    return std::string();
}

}  // namespace

// Works in two passes over all pairs: the first finds for each path the outermost folder change
// holding it, the second prints the changes that have none and counts the others into their
// folder's line.
std::vector<std::string> DescribeChanges(const std::vector<RecordedChange> &changes)
{
    // The top folders: folder changes that lie in no other folder change of the row.
    std::vector<int> topOf(changes.size(), -1);
    for (size_t outer = 0; outer < changes.size(); ++outer) {
        // An empty comparable form cannot hold anything; such a folder still gets its own line,
        // with zero counts.
        if (!IsFolderChange(changes[outer]) || changes[outer].comparable.empty())
            continue;
        for (size_t inner = 0; inner < changes.size(); ++inner) {
            if (inner == outer || !IsPathChange(changes[inner]) ||
                !IsInside(changes[inner].comparable, changes[outer].comparable))
                continue;
            // The outermost folder wins; a folder queued twice counts once.
            if (changes[inner].comparable == changes[outer].comparable && inner < outer)
                continue;
            // Folders holding the same path lie inside one another, so the shortest is the
            // outermost: for C:\a\b\c.txt, C:\a wins over C:\a\b whichever comes first. On equal
            // length the earlier index stays, so a top folder has no top itself and its line is
            // always printed.
            int current = topOf[inner];
            if (current < 0 || changes[outer].comparable.size() <
                                   changes[static_cast<size_t>(current)].comparable.size())
                topOf[inner] = static_cast<int>(outer);
        }
    }

    std::vector<std::string> lines;
    for (size_t index = 0; index < changes.size(); ++index) {
        // Already counted in its top folder's line.
        if (topOf[index] >= 0)
            continue;
        const RecordedChange &change = changes[index];
        if (!IsFolderChange(change)) {
            lines.push_back(Describe(change));
            continue;
        }
        // Every depth is counted here, since nested entries point straight to the top folder and
        // not to their parent.
        size_t files = 0;
        size_t folders = 0;
        std::vector<std::string> waiting;
        for (size_t inner = 0; inner < changes.size(); ++inner) {
            if (topOf[inner] != static_cast<int>(index))
                continue;
            const RecordedChange &part = changes[inner];
            if (part.kind == kChangeAtRestart)
                waiting.push_back(Describe(part));
            else if (part.kind == kChangeRemoveFolder ||
                     (part.kind == kChangeDeleteLink && part.isFolder))
                ++folders;
            else
                ++files;
        }
        if (change.kind == kChangeRemoveFolder) {
            lines.push_back(Describe(change) + " (" + Plural(files, "file", "files") + ", " +
                            Plural(folders, "folder", "folders") + ")");
            continue;
        }
        // A queued folder stays until the restart, so its line separates what goes now from what
        // waits, as in "(folder; 3 files and 1 folder deleted now, 2 entries inside waiting for
        // the restart)", and the two waiting entries follow.
        lines.push_back(Describe(change) + " (folder; " + Plural(files, "file", "files") + " and " +
                        Plural(folders, "folder", "folders") + " deleted now, " +
                        Plural(waiting.size(), "entry", "entries") +
                        " inside waiting for the restart)");
        lines.insert(lines.end(), waiting.begin(), waiting.end());
    }
    return lines;
}
