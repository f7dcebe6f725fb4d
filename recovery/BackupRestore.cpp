// Restore, item by item from the newest: an undo goes back through the run in reverse, so a
// folder is there again before the files that were removed from it.
#include "BackupRestore.h"

#include <windows.h>

#include <map>
#include <set>

#include "BackupFiles.h"
#include "BackupFolderRights.h"
#include "ComparablePaths.h"
#include "ContentHash.h"
#include "PathText.h"
#include "ProtectedFolders.h"
#include "RegistryFileReader.h"
#include "RestartQueueEdit.h"
#include "RestoreGuard.h"
#include "RestoreJournal.h"
#include "RestorePaths.h"
#include "RestoreRegistry.h"
#include "RestoreScope.h"
#include "RestoreWay.h"
#include "RunBackup.h"
#include "UninstallOperations.h"
#include "WholeFile.h"
#include "WideRegistryExport.h"

namespace {

// Puts back what a backup holds, after checking that the backup can be taken as the run's own.
// RestoreBackup reads the manifest, checks who could have changed the backup, and adds what only
// the journal names. It then gives the items one by one to a CRestoreRun, unended ones first, and
// calls its Finish. The run sends each item to the restore for its kind and turns the counts of
// parts into one verdict and line per item. One RestoreState is shared by all items, so what one
// item did is known to those after it.
struct RegistryFile {
    bool read = false;
    std::string error;
    std::vector<SavedBlock> blocks;
    // Each item's first block, by item number: a restore of many values finds each at once.
    std::map<unsigned long, size_t> byItem;
};

void LoadRegistryFile(const std::string &folder, const char *name, bool unicode,
                      RegistryFile &file)
{
    // Set before anything can fail, so a file that cannot be read is tried once and its error then
    // serves every item that needs it.
    file.read = true;
    std::string text;
    if (!ReadWholeFile(JoinPath(folder, name), text)) {
        file.error = std::string(name) + " cannot be read";
        return;
    }
    if (unicode) {
        std::string bytes;
        bytes.swap(text);
        if (!UnicodeFileText(bytes, text)) {
            file.error = std::string(name) + " is not UTF-16 with its byte order mark";
            return;
        }
    }
    if (!ReadRegistryFile(text, file.blocks, file.error, unicode))
        file.error = std::string(name) + ", " + file.error;
    // insert leaves an entry that is already there, which is what makes the first block of an item
    // the one found.
    for (size_t index = 0; index < file.blocks.size(); ++index)
        file.byItem.insert(std::make_pair(file.blocks[index].item, index));
}

// The pointer leads into file.blocks and holds only as long as that vector is left alone.
const SavedBlock *BlockOf(const RegistryFile &file, unsigned long item)
{
    std::map<unsigned long, size_t>::const_iterator found = file.byItem.find(item);
    return found == file.byItem.end() ? nullptr : &file.blocks[found->second];
}

std::string ItemLabel(const ManifestItem &item)
{
    switch (item.kind.target) {
    case kTargetValue:
        return std::string(KindText(item.kind)) + " \"" + item.detail + "\" of " + item.target;
    case kTargetIniEntry:
        return std::string(KindText(item.kind)) + " " + item.detail + " of " + item.target;
    default:
        return std::string(KindText(item.kind)) + " " + item.target;
    }
}

// Counts of zero are left out: 3 restored and 1 failed give "3 put back, 1 failed". With no counts
// at all the text is empty.
std::string PartsText(const PartCounts &parts)
{
    std::string text;
    if (parts.restored > 0)
        text = std::to_string(parts.restored) + " put back";
    if (parts.alreadyBack > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(parts.alreadyBack) +
                " put back with a later item";
    if (parts.inPlace > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(parts.inPlace) + " still in place";
    if (parts.kept > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(parts.kept) + " kept as they are";
    if (parts.failed > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(parts.failed) + " failed";
    return text;
}

// An ini entry absent now is written back; one that is there is kept unless forced.
PartCounts RestoreIniEntry(RestoreState &state, const ManifestItem &item, std::string &why)
{
    PartCounts parts;
    size_t close = item.detail.find("] ");
    if (item.detail.empty() || item.detail[0] != '[' || close == std::string::npos) {
        why = "the manifest names no entry";
        parts.failed = 1;
        return parts;
    }
    std::string section = item.detail.substr(1, close - 1);
    std::string key = item.detail.substr(close + 2);
    // Given as the default value, which Windows returns when the entry is missing. An empty
    // default could not tell a missing entry from one that is there but empty.
    static const char kAbsent[] = "\x01";
    std::vector<char> saved(32768);
    // The path has to be a full one: for a bare file name Windows looks in its own folder instead.
    GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, saved.data(),
                             static_cast<DWORD>(saved.size()),
                             JoinPath(state.backupFolder, kIniEntriesFile).c_str());
    if (std::string(saved.data()) == kAbsent) {
        why = std::string(kIniEntriesFile) + " holds no such entry";
        parts.failed = 1;
        return parts;
    }
    // Sixteen characters are enough, since the value is only compared with the marker and one cut
    // short still differs from it.
    std::vector<char> present(16);
    GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, present.data(),
                             static_cast<DWORD>(present.size()), item.target.c_str());
    if (std::string(present.data()) != kAbsent && !state.force) {
        ++parts.kept;
        return parts;
    }
    if (!state.calls->writeProfileString(section.c_str(), key.c_str(), saved.data(),
                                         item.target.c_str())) {
        why = "error " + std::to_string(GetLastError());
        parts.failed = 1;
        return parts;
    }
    ++parts.restored;
    return parts;
}

// Serves one restore: Item for each item in the order they go back, then Finish once. It keeps a
// reference to the outcome, which must outlive it, and state_ points at its other members, so it
// must not be copied.
class CRestoreRun {
public:
    CRestoreRun(const std::string &folder, bool force, bool trustBackup,
                const SystemCalls &calls, RestoreOutcome &outcome)
        : folder_(folder), outcome_(outcome), protected_(LookUpMachineFolders()), way_(calls),
          journal_(folder)
    {
        state_.journal = &journal_;
        state_.protectedFolders = &protected_;
        state_.trustBackup = trustBackup;
        state_.calls = &way_.Calls();
        state_.way = &way_;
        state_.backupFolder = folder;
        state_.force = force;
        state_.queued = QueuedDeletions();
        // The manifest and any digests from the journal must be in the outcome before the run is
        // constructed: the next line looks at them just this once.
        state_.contents = &outcome.manifest.contents;
        state_.hashesRequired = outcome.manifest.sealed || !outcome.manifest.contents.empty();
    }

    // Restores one item and adds one line with its verdict, or returns without a line when there
    // is nothing to put back. pending marks an item known from the journal alone.
    void Item(const ManifestItem &item, bool pending)
    {
        state_.pendingMode = pending;
        // A stopped process or a started tool cannot be undone, so one that was carried out is
        // only reported, and it counts neither as back nor as failed.
        if (item.kind == kManifestProcess || item.kind == kManifestTool) {
            if (item.outcome == kOutcomeCarriedOut)
                Line(kNotUndone, ItemLabel(item), OutcomeText(item.outcome, item.kind.target, ""));
            return;
        }
        // Only what the run saved was removed; the rest is there as it was.
        if (item.saved.empty() || item.outcome == kManifestNotFound)
            return;
        // Restore adds the lines of the parts as it goes; this remembers where they begin, so that
        // the item's own line can be put in front of them.
        size_t first = state_.lines.size();
        PartCounts parts;
        std::string why;
        // A refusal may come before any part was counted. It then counts as one failed part, so
        // the verdict and the text show it; a count already there is kept.
        if (!Restore(item, parts, why))
            parts.failed = parts.failed > 0 ? parts.failed : 1;
        // What went into a folder moved aside meanwhile is not where the item's path leads.
        std::string moved = way_.MovedAside();
        // This fails the item even when its parts went well: 3 put back and a folder moved aside
        // end as 3 restored and 1 failed.
        if (!moved.empty()) {
            Line(kRestoreFailed, "folder " + moved, CRestoreWay::kSwappedText);
            ++parts.failed;
        }
        RestoreVerdict verdict = VerdictOf(parts);
        // The words of a refusal come first. Without them a kept item says that it exists, and any
        // other gives its counts.
        if (why.empty())
            why = verdict == kKept ? "it exists" : PartsText(parts);
        // The item's line comes before the lines of its parts.
        state_.lines.insert(state_.lines.begin() + static_cast<long>(first),
                            RestoreLine{verdict, ItemLabel(item), why});
        if (verdict == kRestoreFailed)
            ++outcome_.itemsFailed;
        else if (verdict == kKept)
            ++outcome_.itemsKept;
        else
            ++outcome_.itemsBack;
    }

    // Call it after the last item: the restart queue is cleared from the list of all that is back,
    // and the outcome has no lines of the items until the end of this method.
    void Finish()
    {
        StampMadeFolders(state_);
        unsigned long dropped =
            DropQueuedDeletions(state_.back, outcome_.unqueued, *state_.calls);
        // Trouble with the queue is counted as a failed item, though it belongs to none, so that
        // the restore does not pass for a complete one.
        if (dropped != ERROR_SUCCESS) {
            Line(kRestoreFailed, "the restart queue",
                 "its entries for what is back could not be taken out (error " +
                     std::to_string(dropped) + ")");
            ++outcome_.itemsFailed;
        }
        journal_.Ended();
        outcome_.lines = state_.lines;
    }

private:
    void Line(RestoreVerdict verdict, const std::string &what, const std::string &why)
    {
        state_.lines.push_back({verdict, what, why});
    }

    // False means the item as a whole was refused or failed, with why filled in. True can still
    // come with failed parts, which the caller reads from the counts.
    bool Restore(const ManifestItem &item, PartCounts &parts, std::string &why)
    {
        state_.item = &item;
        switch (item.kind.target) {
        case kTargetFile:
        case kTargetShortcut:
        case kTargetFolder: {
            // The copy is kept under the long form of the path, whatever form the script used;
            // where it goes back is the run's target, or below it, and nowhere else.
            std::string original;
            if (!PathWithinTarget(item, original, why))
                return false;
            // A shortcut search saved what it matched below the folder it searched.
            DWORD copy = GetFileAttributesA(JoinPath(folder_, item.saved).c_str());
            // Has to come before the test for a folder: INVALID_FILE_ATTRIBUTES has every bit set
            // and would pass for one.
            if (copy == INVALID_FILE_ATTRIBUTES) {
                why = "its copy " + item.saved + " is missing";
                return false;
            }
            // The copy decides between file and folder, not the item's kind, since a shortcut item
            // can have either.
            parts = (copy & FILE_ATTRIBUTE_DIRECTORY)
                        ? RestoreSavedFolder(state_, item.saved, original)
                        : RestoreSavedFile(state_, item.saved, original,
                                                           KindText(item.kind).c_str());
            return true;
        }
        case kTargetKey:
        case kTargetValue: {
            bool view64 = item.kind.view64;
            // What the code page could not hold went to the Unicode file of the view.
            bool unicode = item.saved == (view64 ? kRegistry64UnicodeFile : kRegistryUnicodeFile);
            // The name is picked from four constants and never taken from the manifest: a saved
            // name that is not the view's Unicode file leads to its REGEDIT4 file.
            const char *name = unicode ? (view64 ? kRegistry64UnicodeFile : kRegistryUnicodeFile)
                                       : (view64 ? kRegistry64File : kRegistryFile);
            // Unicode adds 2 and the 64-bit view adds 1, so the Unicode file of the 64-bit view is
            // slot 3. Each slot is filled by the first item that needs it.
            RegistryFile &file = registry_[(unicode ? 2 : 0) + (view64 ? 1 : 0)];
            if (!file.read) {
                // Asked before the file is read. If there is such a writer, the refusal is stored
                // as the file's error, and later items of that file fail with the same words
                // without asking again.
                std::string writer = state_.trustBackup
                                         ? std::string()
                                         : BackupPartWriter(JoinPath(folder_, name), false);
                if (writer.empty())
                    LoadRegistryFile(folder_, name, unicode, file);
                else
                    file = RegistryFile{true, std::string(name) + ": " + UntrustedText(writer),
                                        {}, {}};
            }
            if (!file.error.empty()) {
                why = file.error;
                return false;
            }
            const SavedBlock *block = BlockOf(file, item.number);
            if (block == nullptr) {
                why = std::string(name) + " holds nothing of item " +
                      std::to_string(item.number);
                return false;
            }
            // A block reaching past the keys and values the run removed is none of the run's:
            // nothing of it is written.
            std::vector<std::string> outside = RegistryOutsideTarget(item, *block);
            if (!outside.empty()) {
                for (const std::string &what : outside)
                    Line(kRestoreFailed, what, "refused: the run did not remove it");
                why = "refused: its saved content reaches past what the run removed";
                return false;
            }
            // Zero leaves the choice of view to Windows, which gives a program its own.
            REGSAM access = view64 ? KEY_WOW64_64KEY : 0;
            std::vector<RestoreLine> guarded = guard_.RegistryRefusals(item, *block, access);
            if (!guarded.empty()) {
                state_.lines.insert(state_.lines.end(), guarded.begin(), guarded.end());
                why = "refused: its saved content reaches into keys or values no run removes";
                return false;
            }
            // The last check before writing. The digest is taken from the block as it was read,
            // and looked up under the file's name and the item's number.
            if (!ContentMatches(state_, BlockPlace(name, item.number),
                                BlockContentHash(*block))) {
                why = std::string("refused: its block of ") + name +
                      " is not the one the run saved";
                return false;
            }
            parts = RestoreSavedBlock(state_, *block, access);
            return true;
        }
        case kTargetIniEntry:
            parts = RestoreIniEntry(state_, item, why);
            return parts.failed == 0;
        default:
            return true;
        }
    }

    std::string folder_;
    RestoreOutcome &outcome_;
    CProtectedFolders protected_;
    CRestoreGuard guard_;
    CRestoreWay way_;
    CRestoreJournal journal_;
    // Shared by all items; the journal, the protected folders and the calls it points to are
    // members declared above it.
    RestoreState state_;
    // REGEDIT4 then Unicode, each for this program's view and the 64-bit one.
    RegistryFile registry_[4];
};

}  // namespace

bool RestoreBackup(const std::string &folder, bool force, RestoreOutcome &outcome,
                   std::string &why)
{
    return RestoreBackup(folder, force, RealSystemCalls(), outcome, why);
}

bool RestoreBackup(const std::string &folder, bool force, const SystemCalls &calls,
                   RestoreOutcome &outcome, std::string &why)
{
    return RestoreBackup(folder, force, false, calls, outcome, why);
}

// False only when there is no manifest to read. A refused backup returns true, with one failed
// line in the outcome and nothing put back, so callers must look at itemsFailed too. trustBackup
// skips the questions about who could write, but not the check of the seal.
bool RestoreBackup(const std::string &folder, bool force, bool trustBackup,
                   const SystemCalls &calls, RestoreOutcome &outcome, std::string &why)
{
    // Brought to one form, without a separator at the end, because the paths below are built from
    // it and the folder is told from its files by comparing with it.
    std::string full = WithoutTrailingSeparators(FullLongPath(folder));
    std::string text;
    if (!ReadWholeFile(JoinPath(full, kManifestName), text)) {
        why = full + " holds no " + kManifestName;
        return false;
    }
    std::string error;
    if (!ReadManifest(text, outcome.manifest, error)) {
        why = JoinPath(full, kManifestName) + " is not a backup's manifest: " + error;
        return false;
    }
    // Whoever could write the folder or its manifest could have written any line of it; and
    // whoever could write what an earlier restore recorded could have files overwritten.
    for (const std::string &part :
         {full, JoinPath(full, kManifestName), JoinPath(full, kRestoreJournalName)}) {
        std::string writer = trustBackup ? std::string() : BackupPartWriter(part, part == full);
        if (!writer.empty()) {
            outcome.lines.push_back({kRestoreFailed, part, UntrustedText(writer)});
            ++outcome.itemsFailed;
            return true;
        }
    }
    BackupSwapper swapper = trustBackup ? BackupSwapper() : FindBackupSwapper(full);
    if (!swapper.folder.empty()) {
        outcome.lines.push_back({kRestoreFailed, swapper.folder, SwappableText(swapper.who)});
        ++outcome.itemsFailed;
        return true;
    }
    if (outcome.manifest.sealBroken) {
        // Changed since the run sealed it: no line of it can be told for the run's own.
        outcome.lines.push_back({kRestoreFailed, JoinPath(full, kManifestName),
                                 "refused: its lines do not match the digest it ends with, so "
                                 "nothing was put back"});
        ++outcome.itemsFailed;
        return true;
    }
    // What the run saved of an item it never ended (it was killed) is named in the journal
    // alone; the digests there are the run's, as a sealed manifest's are.
    std::vector<JournalEntry> pending;
    std::string journalPath = JoinPath(full, kJournalName);
    std::string journal;
    if (ReadWholeFile(journalPath, journal)) {
        std::string writer = trustBackup ? std::string() : BackupPartWriter(journalPath, false);
        if (!writer.empty()) {
            outcome.lines.push_back({kRestoreFailed, journalPath, UntrustedText(writer)});
            ++outcome.itemsFailed;
            return true;
        }
        // Items with a line in the manifest go back from that line. If it lists 1 to 4 and the
        // journal names 1 to 5, only the entries of 5 are pending.
        std::set<unsigned long> ended;
        for (const ManifestItem &item : outcome.manifest.items)
            ended.insert(item.number);
        for (const JournalEntry &entry : ReadJournal(journal)) {
            bool registry = entry.item.kind.target == kTargetKey ||
                            entry.item.kind.target == kTargetValue;
            // Many items share one registry file, so their digests are kept per block; a copied
            // file has a place of its own.
            std::string place = registry ? BlockPlace(entry.item.saved, entry.item.number)
                                         : entry.item.saved;
            // Only a manifest without a seal takes digests from the journal, and insert lets one
            // from the manifest's own content lines stand.
            if (!entry.hash.empty() && !outcome.manifest.sealed)
                outcome.manifest.contents.insert({FoldedCase(place), entry.hash});
            if (ended.count(entry.item.number) == 0)
                pending.push_back(entry);
        }
    }
    CRestoreRun run(full, force, trustBackup, calls, outcome);
    // The unended item was the last the run dealt with: it goes back first.
    for (size_t index = pending.size(); index-- > 0;)
        run.Item(pending[index].item, true);
    const std::vector<ManifestItem> &items = outcome.manifest.items;
    for (size_t index = items.size(); index-- > 0;)
        run.Item(items[index], false);
    run.Finish();
    return true;
}
