// The three-way merge of BEFORE, AFTER and NOISE, one pass over sorted streams, and the items
// made of what appeared. Only additions are kept in memory, never a whole snapshot.
#include "Draft.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "DraftPaths.h"
#include "DraftUsers.h"
#include "DraftedPlaceholder.h"
#include "FileWalk.h"
#include "FolderKeywords.h"
#include "KeyRules.h"
#include "PathText.h"
#include "PathGuard.h"
#include "SnapshotLines.h"
#include "Snapshot.h"
#include "SnapshotReader.h"
#include "UninstallOperations.h"

namespace {

// Without a hive root: IsUninstallEntryKey puts "HKLM\" or "HKCU\" before it.
const char kUninstallKeys[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Changes and notes beyond these are counted, not listed, so a draft stays readable.
const size_t kListedNotesMax = 2000;

// The numbers a SnapshotEntry's section holds, and the index SectionWord uses into
// kSnapshotSections: adding or moving one here without the same step there would describe entries
// by the wrong word and judge them by the wrong rules.
enum SectionIndex { kFile, kFile64, kReg, kReg64, kShortcut, kProcess, kRestart };

// Splits the whole text again at every call and gives an empty string for a field that is not
// there, so callers compare and parse without checking the count first.
std::string FieldAt(const std::string &rest, size_t index)
{
    std::vector<std::string> fields = SplitFields(rest);
    return index < fields.size() ? fields[index] : std::string();
}

// Folders change their time whenever what they hold changes: only their kind counts.
bool SameState(const SnapshotEntry &left, const SnapshotEntry &right)
{
    // It is enough to ask the left side for "dir": where a file on the left became a folder on the
    // right, field 0 differs and the comparisons below answer false.
    bool fileSection = left.section == kFile || left.section == kFile64;
    if (fileSection && FieldAt(left.rest, 0) == "dir")
        return FieldAt(right.rest, 0) == "dir";
    // A content mark that could not be taken on one side compares nothing: the listing's
    // fields do.
    if (fileSection && (FieldAt(left.rest, 4) == kUnreadContent ||
                        FieldAt(right.rest, 4) == kUnreadContent)) {
        // Fields 0 to 3 stand before the content mark, which is field 4. A difference in one of
        // them still makes the two states differ when the mark itself has nothing to say.
        for (size_t index = 0; index < 4; ++index)
            if (FieldAt(left.rest, index) != FieldAt(right.rest, index))
                return false;
        return true;
    }
    // For whatever is left (keys, values, shortcuts, restarts, files with both marks) one
    // differing character is a change.
    return left.rest == right.rest;
}

// The text of a registry value, from field 1: "text:Viewer 2" gives "Viewer 2". Data of another
// kind, or text that cannot be unescaped, gives an empty string, which Finish takes as a value
// that was not there.
std::string ValueText(const std::string &rest)
{
    std::string data = FieldAt(rest, 1);
    if (data.compare(0, 5, "text:") != 0)
        return std::string();
    std::string text;
    if (!UnescapedField(data.substr(5), text))
        return std::string();
    // Registry text may carry its terminating zero, or more behind it, in the stored data; what
    // follows the first zero is dropped so that it cannot end up in a product name or a path.
    size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Works from the right, so that a comma put in does not move the places still to come: "1234567"
// gets one at 4, then at 1, and becomes "1,234,567". With three digits or fewer the loop does not
// start.
std::string Thousands(unsigned long long number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string SectionWord(size_t section) { return kSnapshotSections[section]; }

// A name is empty for a folder, a file or the key itself. A value's name has one leading character
// that is not part of it, so a name of that character alone is the key's default value.
std::string Described(const SnapshotEntry &entry)
{
    std::string text = SectionWord(entry.section) + " " + entry.path;
    if (!entry.name.empty())
        text += " value " + (entry.name.size() > 1 ? entry.name.substr(1) : "(default)");
    return text;
}

// An origin of another user's hive or profile names that user.
std::string ForUser(const std::string &origin, const std::string &sid)
{
    // The user goes in right behind these words: "added by the install: a key" becomes "added by
    // the install for user <sid>: a key". An origin that starts otherwise, or an empty sid, comes
    // back as it was.
    const std::string added = "added by the install";
    if (sid.empty() || origin.compare(0, added.size(), added) != 0)
        return origin;
    return added + " for user " + sid + origin.substr(added.size());
}

// A folder or key that appeared, with what it holds, until the stream leaves it.
struct NewTree {
    // The new folder or key itself. The counts below leave it out: they cover what Added finds
    // under it.
    SnapshotEntry top;
    unsigned long long entries = 0;
    unsigned long long bytes = 0;
    // Counted for folders, not for keys. Together with the two fields after it, this tells a
    // vendor's folder that holds just the product's folder.
    unsigned directChildren = 0;
    bool onlyChildIsFolder = false;
    // Overwritten by each direct child, as is onlyChildIsFolder: both mean something only while
    // directChildren is 1.
    std::string onlyChild;
    // Of a new key, every key and value below it in the stream's order, for the rules to judge
    // where the key itself may not go.
    std::vector<SnapshotEntry> below;
};

// What the product wrote about itself below the Uninstall key. The first new entry found is kept
// for the whole draft; a second one does not replace it. Values the install did not write stay
// empty.
struct UninstallEntry {
    std::string key;
    size_t section = kReg;
    std::string displayName, displayVersion, installLocation, displayIcon, uninstallString;
};

// Holds one draft from the first snapshot entry to the last. Keys and values become items while
// the streams are read; folders, files, shortcuts and processes are gathered and wait for Finish,
// since their items depend on the installation folder, which is known only at the end.
class CDraft {
public:
    // Keeps a reference to the caller's result, which has to outlive this object. The keywords and
    // users are set up by Run, not here.
    CDraft(const DraftInput &input, DraftResult &result)
        : result_(result), churn_(input.ownFiles), beforePath_(input.before)
    {
    }

    // For one call per object, with readers that are already open. noise may be null. False comes
    // with error filled, and the result is then not a draft to use.
    bool Run(CSnapshotReader &before, CSnapshotReader &after, CSnapshotReader *noise,
             std::string &error);

private:
    // Expects entries in the stream's sorted order: the open tree is closed by the first entry
    // outside it, so one that came late would start a tree of its own.
    void Added(const SnapshotEntry &entry);
    void Changed(const SnapshotEntry &old, const SnapshotEntry &now);
    void Removed(const SnapshotEntry &old);
    void CloseTree();
    void DraftKeyTree(const NewTree &tree);
    // Why a run keeps the new folder (a protected one, a keyword's own), or empty.
    std::string KeptFolder(const SnapshotEntry &entry);
    // keyIfEmpty: the value's key is new and a run removes it once it holds nothing.
    void AddValueItem(const SnapshotEntry &entry, const std::string &origin,
                      bool keyIfEmpty = false);
    // Why a run would refuse the key or value (an empty value name for the key); nothing when
    // it would remove it. empty: the key is asked as a run asks it once it holds nothing.
    PathRefusal RunRefusal(const std::string &keyPath, size_t section, const std::string *value,
                           bool empty = false);
    // The list is passed in, so the limit holds for each list by itself: a full list of changes
    // does not keep a refusal out of leftOut.
    void Note(std::vector<DraftNote> &notes, const std::string &what, const std::string &why);
    void Finish();
    void AddFolderItem(const std::string &path, bool native, bool ifEmpty,
                       const std::string &origin);
    void AddFileItem(const std::string &path, bool native, const std::string &origin);
    // Splits a path into a folder keyword and the name below it. With no fitting keyword, keyword
    // is emptied and the whole path is the name.
    std::string FolderName(const std::string &path, bool native, std::string &keyword);
    // The one new folder below Program Files, or empty when there is none or more than one.
    std::string OnlyNewProgramFolder() const;
    // The key path as a script names it (another user's hive as HKCU), and whose hive it is.
    std::string KeyPath(const std::string &path, std::string &sid) const
    {
        // users_ is empty until Run has set it; the path then stands as it is and sid keeps what
        // the caller had in it.
        return users_ ? users_->KeyPath(path, sid) : path;
    }
    bool KeyChurn(const std::string &path) const
    {
        // The churn rules are asked with the name a script would use, so another user's key is
        // judged like the same key in HKCU. Whose hive it is does not matter here.
        std::string sid;
        return churn_.KeyChurn(KeyPath(path, sid));
    }

    DraftResult &result_;
    CChurn churn_;
    // Kept for the last step of Run, which needs BEFORE once more after its reader has gone
    // through it.
    std::string beforePath_;
    std::unique_ptr<CDraftUsers> users_;
    CUninstallOperations operations_;
    // Used for the kFile section and for shortcuts. Run adds the other users' folders and Finish
    // adds app_path; nativeKeywords_, for kFile64, gets neither.
    std::vector<KeywordFolder> keywords_;
    std::vector<KeywordFolder> nativeKeywords_;
    // The new folder or key the stream is in now; empty between trees. There is never more than
    // one, since whatever appears below it is taken into it.
    std::unique_ptr<NewTree> tree_;
    // The tops of the new folders, filled as trees close. Finish uses them to leave out shortcuts
    // that go with a folder and to pick the processes that ran from one.
    std::vector<std::string> newFolders_;
    std::vector<SnapshotEntry> folderTops_;
    std::vector<SnapshotEntry> fileAdds_;
    std::vector<SnapshotEntry> processes_;
    std::vector<std::pair<SnapshotEntry, std::string>> shortcuts_;
    // Held back from the result, because they are made while the streams are read but have to
    // follow the folders, files, shortcuts and processes that Finish lists first.
    std::vector<DraftItem> keyItems_;
    std::vector<DraftItem> valueItems_;
    // Closed folder trees, which become items in Finish once it is settled whether app_path can
    // name them.
    std::vector<NewTree> folderTrees_;
    UninstallEntry uninstall_;
    bool haveUninstall_ = false;
};

void CDraft::Note(std::vector<DraftNote> &notes, const std::string &what, const std::string &why)
{
    if (notes.size() < kListedNotesMax)
        notes.push_back({what, why});
}

// True for a key directly below Uninstall: "...\Uninstall\Viewer" is one, "...\Uninstall" and
// "...\Uninstall\Viewer\Sub" are not. It looks at the path alone, so a value inside such a key
// passes too; callers check first that the entry's name is empty.
bool IsUninstallEntryKey(const SnapshotEntry &entry)
{
    const std::string machine = std::string("HKLM\\") + kUninstallKeys;
    const std::string user = std::string("HKCU\\") + kUninstallKeys;
    for (const std::string &base : {machine, user}) {
        if (entry.path.size() > base.size() + 1 && IsPathAtOrBelow(entry.path, base) &&
            entry.path.find('\\', base.size() + 1) == std::string::npos)
            return true;
    }
    return false;
}

// Takes an entry that is in AFTER and not in BEFORE. Churn is counted and dropped, what lies below
// the open tree is added to it, and anything else closes that tree and is judged by its section.
void CDraft::Added(const SnapshotEntry &entry)
{
    bool fileSection = entry.section == kFile || entry.section == kFile64;
    bool keySection = entry.section == kReg || entry.section == kReg64;
    // Asked before the tree is, so churn inside a new folder or key adds nothing to that tree's
    // entries, bytes or children.
    if ((fileSection && churn_.FileChurn(entry.path)) ||
        (keySection && KeyChurn(entry.path))) {
        ++result_.churnLeftOut;
        return;
    }
    // The section has to match too: the same key path in kReg and kReg64 is two keys, and each
    // needs an item with its own view.
    if (tree_ && tree_->top.section == entry.section &&
        IsPathAtOrBelow(entry.path, tree_->top.path)) {
        ++tree_->entries;
        if (fileSection) {
            tree_->bytes += strtoull(FieldAt(entry.rest, 1).c_str(), nullptr, 10);
            // The search starts behind the separator that follows the top's path. With the top
            // "C:\A" (4 characters) it starts at 5: "C:\A\B" has no more separators and is a
            // direct child, "C:\A\B\c.txt" has one and is not.
            bool direct = entry.path.size() > tree_->top.path.size() &&
                          entry.path.find('\\', tree_->top.path.size() + 1) == std::string::npos;
            if (direct) {
                ++tree_->directChildren;
                tree_->onlyChildIsFolder = FieldAt(entry.rest, 0) == "dir";
                tree_->onlyChild = entry.path;
            }
        }
        if (keySection)
            tree_->below.push_back(entry);
        // A fresh account has no Uninstall key of its own: the product's entry is then new
        // below a new container.
        if (keySection && entry.name.empty() && !haveUninstall_ && IsUninstallEntryKey(entry)) {
            haveUninstall_ = true;
            uninstall_.key = entry.path;
            uninstall_.section = entry.section;
        }
        // Values follow their key in the stream, so the key is known by the time they come. The
        // section is compared as well, so that a key of the same path in the other view cannot mix
        // its values in.
        if (keySection && haveUninstall_ && ComparePaths(entry.path, uninstall_.key) == 0 &&
            entry.section == uninstall_.section) {
            // The key's own entry and its default value both give an empty name here, which fits
            // none of the names below.
            std::string value = entry.name.size() > 1 ? entry.name.substr(1) : "";
            std::string text = ValueText(entry.rest);
            if (CompareNames(value, "DisplayName") == 0)
                uninstall_.displayName = text;
            else if (CompareNames(value, "DisplayVersion") == 0)
                uninstall_.displayVersion = text;
            else if (CompareNames(value, "InstallLocation") == 0)
                uninstall_.installLocation = text;
            else if (CompareNames(value, "DisplayIcon") == 0)
                uninstall_.displayIcon = text;
            else if (CompareNames(value, "UninstallString") == 0)
                uninstall_.uninstallString = text;
        }
        return;
    }
    // In a sorted stream an entry outside the tree means that nothing more of the tree will come.
    CloseTree();
    switch (entry.section) {
    case kFile:
    case kFile64: {
        // "dir" and "link" are told apart here; any other kind is taken as a file.
        std::string kind = FieldAt(entry.rest, 0);
        if (kind == "dir") {
            std::string why = KeptFolder(entry);
            if (!why.empty()) {
                // The folder stays, as one that was there before would: what the install put
                // in it is judged by itself.
                Note(result_.leftOut, Described(entry), why);
                // No tree is opened, so the entries below this folder come back to this switch one
                // by one and may start trees or file items of their own.
                break;
            }
            tree_.reset(new NewTree);
            tree_->top = entry;
        } else if (kind == "link") {
            Note(result_.leftOut, Described(entry),
                 "a link the install made: remove it by hand, the draft never names links");
        } else if (entry.path.size() > 4 &&
                   CompareNames(entry.path.substr(entry.path.size() - 4), ".lnk") == 0) {
            // The shortcut section names it with its target.
        } else {
            // A new file in a folder that is not a new tree: nothing else would take it away, so
            // it gets its own item in Finish.
            fileAdds_.push_back(entry);
        }
        break;
    }
    case kReg:
    case kReg64:
        if (entry.name.empty()) {
            // A key's values and subkeys come after it and are collected in the tree's below;
            // DraftKeyTree judges them when the tree closes.
            tree_.reset(new NewTree);
            tree_->top = entry;
            if (!haveUninstall_ && IsUninstallEntryKey(entry)) {
                haveUninstall_ = true;
                uninstall_.key = entry.path;
                uninstall_.section = entry.section;
            }
        } else {
            AddValueItem(entry, "added by the install: a value in a key that was there before");
        }
        break;
    case kShortcut:
        // The target is still escaped here; Finish unescapes it when it looks for its keyword.
        shortcuts_.push_back({entry, FieldAt(entry.rest, 0)});
        break;
    case kProcess:
        // Whether it ran from a new folder is asked in Finish, when all the new folders are known.
        processes_.push_back(entry);
        break;
    case kRestart:
        // Reported for the reader of the draft and never turned into an item: a queued operation
        // is not something that is there to remove.
        Note(result_.changes, "restart queue: " + entry.path,
             "the install queued this for the next restart (target \"" +
                 FieldAt(entry.rest, 0) + "\")");
        break;
    }
}

// Two reasons keep a new folder: it is exactly the one a keyword stands for, which KeywordOf shows
// by an empty name, or the folder rules refuse it. Empty means a tree may be opened for it.
std::string CDraft::KeptFolder(const SnapshotEntry &entry)
{
    std::string keyword, name;
    if (KeywordOf(entry.section == kFile64 ? nativeKeywords_ : keywords_, entry.path, keyword,
                  name) &&
        name.empty())
        return "the folder of the keyword " + keyword + " itself";
    PathRefusal refusal = FolderRefusal(operations_.FolderRuleInputs(), entry.path);
    return refusal.Refused() ? "a folder a run refuses: " + refusal.Text() : std::string();
}

// Keys are drafted at once, folders are put aside for Finish. Does nothing without an open tree,
// so it can be called before every new entry and once more at the end for the last tree.
void CDraft::CloseTree()
{
    if (!tree_)
        return;
    // Copied out and reset first, so that no tree is open any more while this one is worked on.
    NewTree tree = *tree_;
    tree_.reset();
    if (tree.top.section == kFile || tree.top.section == kFile64) {
        folderTrees_.push_back(tree);
        newFolders_.push_back(tree.top.path);
        return;
    }
    DraftKeyTree(tree);
}

// value decides what is asked: null asks about the key, a pointer asks about a value, and a
// pointer to an empty string means the key's default value, not the key.
PathRefusal CDraft::RunRefusal(const std::string &keyPath, size_t section,
                               const std::string *value, bool empty)
{
    HKEY root = nullptr;
    // A path whose root cannot be parsed counts as refused, so it ends as a note and not as an
    // item.
    std::string subKey;
    if (operations_.ParseRegistryPath(keyPath.c_str(), root, subKey) != kResultDone)
        return PathRefusal{"no registry root of that name", keyPath};
    // The rules look at the key in the registry view its snapshot section was read from, the same
    // view the item will name.
    REGSAM view = RuleView(section == kReg64 ? kRegistryView64 : kRegistryView32);
    if (value != nullptr)
        return ValueRefusal(operations_, root, subKey, *value, view);
    return empty ? EmptyKeyRefusal(operations_, root, subKey, view)
                 : KeyRefusal(operations_, root, subKey, view);
}

// For entries that are values: the name must have at least its leading character, since substr(1)
// throws on an empty string. For the default value the name left over is empty.
void CDraft::AddValueItem(const SnapshotEntry &entry, const std::string &origin,
                          bool keyIfEmpty)
{
    std::string sid;
    std::string keyPath = KeyPath(entry.path, sid);
    std::string name = entry.name.substr(1);
    PathRefusal refusal = RunRefusal(keyPath, entry.section, &name);
    if (refusal.Refused()) {
        // The new key it is in goes only once nothing holds it, and this holds it.
        Note(result_.leftOut, Described(entry),
             "a value a run refuses: " + refusal.Text() +
                 (keyIfEmpty ? "; its new key stays with it" : ""));
        return;
    }
    DraftItem item{"reg_values", "del_regvalue", "value", {}, {}};
    item.attributes.push_back({"key_path", keyPath});
    item.attributes.push_back({"name", name});
    // The view is written where the two registry views differ: "64" for the 64-bit section, "32"
    // below HKLM\SOFTWARE (13 characters). Other keys of the kReg section, such as those in HKCU,
    // get no view attribute.
    if (entry.section == kReg64)
        item.attributes.push_back({"view", "64"});
    else if (keyPath.compare(0, 13, "HKLM\\SOFTWARE") == 0)
        item.attributes.push_back({"view", "32"});
    if (keyIfEmpty)
        item.attributes.push_back({"key_if_empty", "yes"});
    item.origin = ForUser(origin, sid);
    valueItems_.push_back(item);
}

// The topmost new key a run may remove is the item; where the rules keep a new key (a
// container every product shares, a key of the system's own), the new keys below it are
// judged in its place, and its own values one by one.
void CDraft::DraftKeyTree(const NewTree &tree)
{
    // Set by KeyPath and read by flush. Every entry of the tree is in the hive of its top, so the
    // user stays the same from start to end.
    std::string sid;
    // A whole hive new in AFTER is one BEFORE could not read, never one an install made.
    if (KeyPath(tree.top.path, sid).find('\\') == std::string::npos) {
        Note(result_.leftOut, Described(tree.top), "a whole hive, which no item names");
        return;
    }
    // The key item being built. It is put into keyItems_ only when the stream has left the key,
    // because its origin names how many keys and values were below it.
    std::unique_ptr<DraftItem> open;
    std::string openPath;
    unsigned long long openEntries = 0;
    auto flush = [&]() {
        if (!open)
            return;
        open->origin = ForUser("added by the install: a key, with " + Thousands(openEntries) +
                                   " keys and values below it",
                               sid);
        keyItems_.push_back(*open);
        open.reset();
    };
    // The new key a run refuses whole but removes once it holds nothing (one Windows Installer
    // shares between products): its values take it with them.
    std::string emptied;
    // The top goes through the same loop as what is below it. The pointers lead into the caller's
    // tree, which stays unchanged while they are used.
    std::vector<const SnapshotEntry *> entries{&tree.top};
    for (const SnapshotEntry &entry : tree.below)
        entries.push_back(&entry);
    for (const SnapshotEntry *entry : entries) {
        // Goes with the open key when a run deletes it, so it is counted and needs no judgement or
        // item of its own.
        if (open && IsPathAtOrBelow(entry->path, openPath)) {
            ++openEntries;
            continue;
        }
        flush();
        // Fits the values directly in that key. A subkey of it has an empty name and is judged
        // further down like any other key.
        if (!entry->name.empty() && entry->path == emptied) {
            AddValueItem(*entry, "added by the install: a value in a new key that goes with it",
                         true);
            continue;
        }
        if (!entry->name.empty()) {
            AddValueItem(*entry, "added by the install: a value in a new key a run keeps");
            continue;
        }
        std::string keyPath = KeyPath(entry->path, sid);
        PathRefusal refusal = RunRefusal(keyPath, entry->section, nullptr);
        // Asked a second time as an empty key. Take a new key K with a value V and a subkey S,
        // where K is refused whole but not when empty: K gets no item, V's item carries
        // key_if_empty, and S is judged by itself.
        if (refusal.Refused() && !RunRefusal(keyPath, entry->section, nullptr, true).Refused()) {
            emptied = entry->path;
            continue;
        }
        if (refusal.Refused()) {
            Note(result_.leftOut, Described(*entry), "a key a run refuses: " + refusal.Text());
            // Nothing is open now, so the keys and values below the refused key come through the
            // loop singly.
            continue;
        }
        open.reset(new DraftItem{"reg_keys", "del_regkey", "key", {}, {}});
        open->attributes.push_back({"name", keyPath});
        if (entry->section == kReg64)
            open->attributes.push_back({"view", "64"});
        else if (keyPath.compare(0, 13, "HKLM\\SOFTWARE") == 0)
            open->attributes.push_back({"view", "32"});
        openPath = entry->path;
        // The key itself is not counted: with two values and one subkey its origin says 3.
        openEntries = 0;
    }
    // No later entry comes to end the last open key.
    flush();
}

// What was there before the install is reported with both states and gets no item, since removing
// it would take away something the install did not add.
void CDraft::Changed(const SnapshotEntry &old, const SnapshotEntry &now)
{
    bool fileSection = old.section == kFile || old.section == kFile64;
    bool keySection = old.section == kReg || old.section == kReg64;
    if ((fileSection && churn_.FileChurn(old.path)) || (keySection && KeyChurn(old.path))) {
        ++result_.churnLeftOut;
        return;
    }
    Note(result_.changes, Described(old), "changed from \"" + old.rest + "\" to \"" + now.rest + "\"");
}

void CDraft::Removed(const SnapshotEntry &old)
{
    bool fileSection = old.section == kFile || old.section == kFile64;
    bool keySection = old.section == kReg || old.section == kReg64;
    // A process that has ended says nothing about the install, so it is counted as churn and not
    // reported as gone.
    if (old.section == kProcess || (fileSection && churn_.FileChurn(old.path)) ||
        (keySection && KeyChurn(old.path))) {
        ++result_.churnLeftOut;
        return;
    }
    Note(result_.changes, Described(old), "gone after the install (was \"" + old.rest + "\")");
}

// An empty name with a keyword set means that the path is the keyword's folder itself, which
// AddFolderItem treats apart.
std::string CDraft::FolderName(const std::string &path, bool native, std::string &keyword)
{
    std::string name;
    if (!KeywordOf(native ? nativeKeywords_ : keywords_, path, keyword, name)) {
        keyword.clear();
        return path;
    }
    return name;
}

void CDraft::AddFolderItem(const std::string &path, bool native, bool ifEmpty,
                           const std::string &origin)
{
    std::string keyword;
    std::string name = FolderName(path, native, keyword);
    // An empty name would ask a run to remove the keyword's whole folder. That is wanted for
    // app_path alone, where the keyword's folder is the product's own.
    if (name.empty() && keyword != "app_path") {
        Note(result_.leftOut, path, "the folder of the keyword " + keyword + " itself");
        return;
    }
    // Asked again although KeptFolder asked for the tops: a vendor's only child comes here as an
    // item without having been judged before.
    PathRefusal refusal = FolderRefusal(operations_.FolderRuleInputs(), path);
    if (refusal.Refused()) {
        Note(result_.leftOut, path, refusal.Text());
        return;
    }
    DraftItem item{"special_folders", "del_folder", "folder", {},
                   ForUser(origin, users_ ? users_->SidOfPath(path) : std::string())};
    // A vendor's folder in the form a tool that does not know it skips, rather than the old
    // if_empty attribute, which such a tool ignores and so removes the folder whole.
    item.attributes.push_back({ifEmpty ? "name_if_empty" : "name", name});
    item.attributes.push_back({"path", keyword});
    result_.items.push_back(item);
}

void CDraft::AddFileItem(const std::string &path, bool native, const std::string &origin)
{
    // The rules see the full path; the item then names the file by keyword and name, or by the
    // whole path with an empty keyword.
    PathRefusal refusal = FileRefusal(path);
    if (refusal.Refused()) {
        Note(result_.leftOut, path, refusal.Text());
        return;
    }
    std::string keyword;
    std::string name = FolderName(path, native, keyword);
    DraftItem item{"special_files", "del_file", "file", {},
                   ForUser(origin, users_ ? users_->SidOfPath(path) : std::string())};
    item.attributes.push_back({"name", name});
    item.attributes.push_back({"path", keyword});
    result_.items.push_back(item);
}

std::string FolderOf(const std::string &command)
{
    std::string path = command;
    if (!path.empty() && path[0] == '"') {
        size_t close = path.find('"', 1);
        // The text starts at 1, so its length is close - 1. Commas and spaces within the quotes
        // belong to the path and are kept; without a closing quote the rest is taken.
        path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        size_t comma = path.find(',');
        if (comma != std::string::npos)
            path = path.substr(0, comma);
        // Without quotes a space may be part of a folder's name, so the cut is made behind ".exe "
        // and not at the first space. The place is found in the folded copy and used in the
        // original.
        size_t exe = FoldedCase(path).find(FoldedCase(".exe "));
        if (exe != std::string::npos)
            path = path.substr(0, exe + 4);
    }
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos || slash < 2 ? std::string() : path.substr(0, slash);
}

// Reads folderTrees_, so CloseTree must have put the last tree there. Folders of kFile64 are
// passed over.
std::string CDraft::OnlyNewProgramFolder() const
{
    std::string only;
    for (const NewTree &tree : folderTrees_) {
        if (tree.top.section != kFile)
            continue;
        // A vendor's folder holding one product's stands for that product's.
        std::string folder = tree.directChildren == 1 && tree.onlyChildIsFolder ? tree.onlyChild
                                                                                 : tree.top.path;
        std::string keyword, name;
        if (!KeywordOf(keywords_, folder, keyword, name) || keyword != kProgramFilesKeyword ||
            name.empty())
            continue;
        // A second candidate makes the answer a guess, so it is empty at once. One tree "Vendor"
        // with just "Product" in it gives "Vendor\Product", while two separate new folders give
        // nothing.
        if (!only.empty())
            return std::string();
        only = folder;
    }
    return only;
}

// The order matters: the last tree is closed, then the installation folder is settled and app_path
// made known, and only then are items named by keyword. The users' duplicates are merged at the
// end, when all items are in the list.
void CDraft::Finish()
{
    CloseTree();
    // The installation folder, and app_path for every item below it.
    std::string appFolder;
    if (haveUninstall_) {
        result_.productName = uninstall_.displayName;
        if (!uninstall_.displayVersion.empty())
            result_.productName += " " + uninstall_.displayVersion;
        // InstallLocation comes first because the script can point a run to that registry value.
        // The icon and the uninstall command merely show where the folder is on this machine, so
        // appPathKey stays empty for them.
        appFolder = WithoutTrailingSeparators(uninstall_.installLocation);
        if (!appFolder.empty()) {
            result_.appPathKey = uninstall_.key;
            bool machine = uninstall_.key.compare(0, 4, "HKLM") == 0;
            // "64" for the 64-bit section, "32" for another HKLM key, and empty for a key
            // elsewhere, which needs no view.
            result_.appPathView = uninstall_.section == kReg64 ? "64" : machine ? "32" : "";
        } else {
            appFolder = FolderOf(uninstall_.displayIcon);
            if (appFolder.empty())
                appFolder = FolderOf(uninstall_.uninstallString);
        }
    }
    // Without an entry that says, one new product folder below Program Files is the only
    // candidate there is; with none or several the author is left to say.
    if (appFolder.empty())
        appFolder = OnlyNewProgramFolder();
    // Gives the script a name below Program Files, which holds on machines where that folder is
    // elsewhere. The keyword's folder itself has an empty name and is not taken.
    if (!appFolder.empty()) {
        std::string keyword, name;
        if (KeywordOf(keywords_, appFolder, keyword, name) && keyword == "program_files" &&
            !name.empty())
            result_.installFolder = name;
    }
    // A folder the script cannot tell the run (no InstallLocation, not below Program Files)
    // would make app_path the stand-in's folder: its items keep their own keywords instead.
    bool told = !result_.appPathKey.empty() || !result_.installFolder.empty();
    if (!told)
        result_.installFolder = kDraftedFolderPlaceholder;
    // Not earlier: the lookups above have to answer program_files, and with app_path in the list
    // the installation folder would also fit that.
    if (told && !appFolder.empty())
        keywords_.push_back({"app_path", appFolder});

    for (const NewTree &tree : folderTrees_) {
        bool native = tree.top.section == kFile64;
        std::string origin = "added by the install: a folder, " + Thousands(tree.entries) +
                             " entries, " + Thousands(tree.bytes) + " bytes";
        // A new folder holding nothing but one new folder is a vendor's, which another product
        // may come to share: the product's folder goes, the vendor's only when empty.
        bool vendor = tree.directChildren == 1 && tree.onlyChildIsFolder &&
                 (appFolder.empty() || ComparePaths(tree.top.path, appFolder) != 0);
        if (vendor) {
            // One less than the tree's count, since this folder was counted as an entry of the one
            // above it: with 10 entries in the tree, 9 are below the child. The bytes are the same
            // for both.
            AddFolderItem(tree.onlyChild, native, false,
                          "added by the install: a folder, " + Thousands(tree.entries - 1) +
                              " entries, " + Thousands(tree.bytes) + " bytes");
            AddFolderItem(tree.top.path, native, true,
                          "added by the install: the folder above it, which another product "
                          "may come to share");
        } else {
            AddFolderItem(tree.top.path, native, false, origin);
        }
    }
    for (const SnapshotEntry &file : fileAdds_)
        AddFileItem(file.path, file.section == kFile64,
                    "added by the install: a file, " +
                        Thousands(strtoull(FieldAt(file.rest, 1).c_str(), nullptr, 10)) +
                        " bytes");

    for (const auto &shortcut : shortcuts_) {
        // A shortcut within a new folder goes with that folder's item and needs none of its own.
        bool covered = false;
        for (const std::string &folder : newFolders_)
            covered = covered || IsPathAtOrBelow(shortcut.first.path, folder);
        if (covered)
            continue;
        std::string linkKeyword, linkName, targetKeyword, targetName;
        std::string target;
        UnescapedField(shortcut.second, target);
        // Both ends need a keyword, as the item names each by keyword and name. A target that is a
        // keyword's folder itself has an empty name and is left out with a note.
        if (!KeywordOf(keywords_, shortcut.first.path, linkKeyword, linkName) ||
            !KeywordOf(keywords_, target, targetKeyword, targetName) || targetName.empty()) {
            Note(result_.leftOut, "shortcut " + shortcut.first.path,
                 "no folder keyword names the shortcut or its target (" + target + ")");
            continue;
        }
        DraftItem item{"shortcuts", "del_shortcut", "shortcut", {}, {}};
        item.attributes.push_back({"path", linkName});
        item.attributes.push_back({"rel_shortcut", linkKeyword});
        item.attributes.push_back({"target_name", targetName});
        item.attributes.push_back({"rel_target", targetKeyword});
        item.origin = "added by the install: a shortcut to " + target;
        result_.items.push_back(item);
    }

    // An item names a process by its file name alone, so two processes of one name from different
    // folders would give the same item twice; the name is taken once, whatever its case in the
    // paths.
    std::vector<std::string> programs;
    for (const SnapshotEntry &process : processes_) {
        // A program that ran from a folder that was there before may belong to something else, so
        // it gets no item.
        bool fromNewFolder = false;
        for (const std::string &folder : newFolders_)
            fromNewFolder = fromNewFolder || IsPathAtOrBelow(process.path, folder);
        if (!fromNewFolder)
            continue;
        size_t slash = process.path.find_last_of('\\');
        std::string program = process.path.substr(slash + 1);
        bool seen = false;
        for (const std::string &other : programs)
            seen = seen || CompareNames(other, program) == 0;
        if (seen)
            continue;
        programs.push_back(program);
        DraftItem item{"kill_processes", "kill_process", "process", {}, {}};
        item.attributes.push_back({"target_name", program});
        item.origin = "running from a folder the install added: " + process.path;
        result_.items.push_back(item);
    }
    // Keys before values, both after the items that name files and processes.
    for (const DraftItem &item : keyItems_)
        result_.items.push_back(item);
    for (const DraftItem &item : valueItems_)
        result_.items.push_back(item);
    // users_ is used here without a check: Run sets it before any entry is read.
    if (users_->Any()) {
        CDraftUsers::MergeDuplicates(result_.items);
        for (const DraftItem &item : result_.items)
            result_.forEveryUser = result_.forEveryUser || CDraftUsers::IsUsersItem(item);
    }
}

// Sets up keywords, users and churn folders before the first entry, since Added, Changed and
// Removed ask them at once. Then the streams are merged, checked for read errors and handed to
// Finish.
bool CDraft::Run(CSnapshotReader &before, CSnapshotReader &after, CSnapshotReader *noise,
                 std::string &error)
{
    result_.branch = after.System().compare(0, 2, "9x") == 0 ? "win_9x" : "win_nt";
    keywords_ = ResolvedKeywordFolders(operations_, false);
    nativeKeywords_ = ResolvedKeywordFolders(operations_, true);
    // The users are set up from the keywords of this account alone; the folders of the others are
    // added to the list afterwards.
    users_.reset(new CDraftUsers(after.Users(), keywords_));
    users_->AddKeywords(keywords_);
    for (const SnapshotUser &user : after.Users())
        churn_.AddProfileFolder(user.folder);
    char profile[MAX_PATH] = "";
    // 0 means the variable is not set, and a result of MAX_PATH or more that it did not fit; in
    // both cases the buffer holds no path to use.
    DWORD length = GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        churn_.AddProfileFolder(profile);

    SnapshotEntry old, now, quiet;
    bool haveOld = before.Next(old);
    bool haveNow = after.Next(now);
    bool haveQuiet = noise != nullptr && noise->Next(quiet);
    while (haveOld || haveNow) {
        // -1 for an entry only BEFORE has, 1 for one only AFTER has, 0 for one in both. A stream
        // that has ended counts as being behind the other, so the rest of the other is still read.
        int order = !haveOld ? 1 : !haveNow ? -1 : CompareSnapshotEntries(old, now);
        const SnapshotEntry &at = order <= 0 ? old : now;
        // NOISE at the same place: whatever differs there from BEFORE is the machine's own.
        while (haveQuiet && CompareSnapshotEntries(quiet, at) < 0)
            haveQuiet = noise->Next(quiet);
        bool quietHere = haveQuiet && CompareSnapshotEntries(quiet, at) == 0;
        // For an entry of BEFORE, NOISE counts when it lacks the entry or has another state; for
        // one only in AFTER, when NOISE already has it. A file of 10 bytes in BEFORE, 12 in NOISE
        // and 15 in AFTER is noise; one with 10, 10 and 15 is a change. Without NOISE the answer
        // is false.
        bool noiseChanged = haveOld && order <= 0
                                ? noise != nullptr && (!quietHere || !SameState(quiet, old))
                                : quietHere;
        if (noiseChanged) {
            // Comes before the other cases, so an entry NOISE changed is counted here even if
            // AFTER is the same as BEFORE again.
            ++result_.noiseLeftOut;
        } else if (order > 0) {
            Added(now);
        } else if (order < 0) {
            Removed(old);
        } else if (!SameState(old, now)) {
            Changed(old, now);
        }
        // An entry in both streams moves both on. The reference at is not used past this point,
        // since Next fills the same objects again.
        if (order <= 0)
            haveOld = before.Next(old);
        if (order >= 0)
            haveNow = after.Next(now);
    }
    // Next answers false at the end and on an error alike, so the errors are asked for before
    // anything is drafted. A BEFORE that broke off halfway would make all that AFTER has behind
    // that place look added by the install, and so a thing to remove.
    for (CSnapshotReader *reader : {&before, &after, noise}) {
        if (reader == nullptr)
            continue;
        // Reads NOISE to its end, so that an error behind the last entry of the other two is found
        // as well.
        while (reader == noise && haveQuiet)
            haveQuiet = noise->Next(quiet);
        if (!reader->Error().empty()) {
            error = reader->Error();
            return false;
        }
    }
    Finish();
    // With other users in the draft, the finished items are held against BEFORE once more, so this
    // has to follow Finish; its failure is the failure of the draft.
    return !users_->Any() || users_->LeaveOutWhatExistedBefore(beforePath_, result_, error);
}

}  // namespace

// Checks that the snapshots can be compared before a single entry is merged: all open, one
// machine, the same users, this machine, and the right order in time. Until the checks have
// passed, the result is not touched.
bool DraftScript(const DraftInput &input, DraftResult &result, std::string &error)
{
    CSnapshotReader before(input.before, "BEFORE");
    CSnapshotReader after(input.after, "AFTER");
    // Stays empty without a NOISE path; the loops below then meet a null pointer and pass over it.
    std::unique_ptr<CSnapshotReader> noise;
    if (!input.noise.empty())
        noise.reset(new CSnapshotReader(input.noise, "NOISE"));
    for (CSnapshotReader *reader : {&before, &after, noise.get()})
        if (reader != nullptr && !reader->Open()) {
            error = reader->Error();
            return false;
        }
    for (CSnapshotReader *reader : {&after, noise.get()})
        if (reader != nullptr && reader->Machine() != before.Machine()) {
            error = "the snapshots come from two machines (" + before.Machine() + " and " +
                    reader->Machine() + "): a draft compares one machine with itself";
            return false;
        }
    for (CSnapshotReader *reader : {&after, noise.get()}) {
        if (reader == nullptr)
            continue;
        // The same users in the same order. A user recorded in AFTER but not in BEFORE would
        // otherwise have the whole profile and hive drafted as added by the install.
        bool same = reader->Users().size() == before.Users().size();
        for (size_t index = 0; same && index < before.Users().size(); ++index)
            same = CompareNames(reader->Users()[index].sid, before.Users()[index].sid) == 0;
        if (!same) {
            error = "BEFORE records " + std::to_string(before.Users().size()) +
                    " other user profiles and " + (reader == &after ? "AFTER " : "NOISE ") +
                    std::to_string(reader->Users().size()) +
                    " (or others): take every snapshot of a draft the same way, with "
                    "--all-users or without";
            return false;
        }
    }
    std::string here = SnapshotMachineName();
    if (here != before.Machine()) {
        error = "the snapshots were taken on " + before.Machine() + ", not on this machine (" +
                here + "): draft where they were taken, so that the folder keywords name the "
                "same folders";
        return false;
    }
    // BEFORE, then NOISE, then AFTER, with equal times allowed. Taken at 10:00, 10:05 and 10:30
    // they pass; with NOISE at 10:40 they do not, since NOISE must show the machine before the
    // install.
    if (after.Time() < before.Time() || (noise && noise->Time() < before.Time()) ||
        (noise && after.Time() < noise->Time())) {
        error = "BEFORE (" + before.TimeText() + ") is newer than AFTER (" + after.TimeText() +
                ")" + (noise ? " or NOISE (" + noise->TimeText() + ") is out of its place" : "");
        return false;
    }
    CDraft draft(input, result);
    return draft.Run(before, after, noise.get(), error);
}
