// The other users' hives and folders in a draft, and the second look at BEFORE that keeps a
// user's item from reaching what another user already had.
#include "DraftUsers.h"

#include <algorithm>

#include "FolderKeywords.h"
#include "PathText.h"
#include "SnapshotLines.h"
#include "SnapshotReader.h"

namespace {

const char kUsersRoot[] = "HKU\\";

// A keyword that has no row in the table counts as not per-user.
bool IsUserKeyword(const std::string &keyword)
{
    const FolderKeyword *row = FindFolderKeyword(keyword);
    return row != nullptr && row->perUser;
}

// A missing attribute and one with an empty value both come back empty; callers cannot tell them
// apart.
std::string Attribute(const DraftItem &item, const char *name)
{
    for (const auto &attribute : item.attributes)
        if (attribute.first == name)
            return attribute.second;
    return std::string();
}

// What an item names, in the form BEFORE's entries are brought to: its kind and folded name.
std::string ProbeOf(const DraftItem &item)
{
    // The leading letter keeps keys, values and files apart, and the tab separates key from value
    // name or keyword from relative path. LeaveOutWhatExistedBefore builds the same strings from
    // the entries of BEFORE, so a change to the format must be made in both places. Op codes not
    // handled here give an empty probe.
    std::string op = item.opCode;
    if (op == "del_regkey")
        return "K" + FoldedCase(Attribute(item, "name"));
    if (op == "del_regvalue")
        return "V" + FoldedCase(Attribute(item, "key_path")) + "\t" +
               FoldedCase(Attribute(item, "name"));
    if (op == "del_folder" || op == "del_file") {
        std::string name = Attribute(item, "name");
        if (name.empty())
            name = Attribute(item, "name_if_empty");
        // Folders and files share the letter F, so an item also matches an earlier entry of the
        // other kind with the same name. The keyword is not folded: both sides must spell it
        // alike.
        return "F" + Attribute(item, "path") + "\t" + FoldedCase(name);
    }
    return std::string();
}

}  // namespace

CDraftUsers::CDraftUsers(const std::vector<SnapshotUser> &users,
                         const std::vector<KeywordFolder> &ownKeywords)
    : users_(users)
{
    // The running account's folders go in first, then AddKeywords appends those of the recorded
    // users. It reads users_, which the initializer list has already filled.
    for (const KeywordFolder &folder : ownKeywords)
        if (IsUserKeyword(folder.keyword))
            userFolders_.push_back(folder);
    AddKeywords(userFolders_);
}

std::string CDraftUsers::KeyPath(const std::string &path, std::string &sid) const
{
    sid.clear();
    // The array's size counts its terminating null, so one is taken off to compare just the four
    // characters of the prefix. The comparison is case-sensitive.
    if (path.compare(0, sizeof kUsersRoot - 1, kUsersRoot) != 0)
        return path;
    for (const SnapshotUser &user : users_) {
        std::string root = kUsersRoot + user.sid;
        if (IsPathAtOrBelow(path, root)) {
            sid = user.sid;
            // The rest of the path keeps its leading backslash: HKU\<SID>\Software\Foo becomes
            // HKCU\Software\Foo, and the hive's root becomes plain HKCU.
            return "HKCU" + path.substr(root.size());
        }
    }
    return path;
}

void CDraftUsers::AddKeywords(std::vector<KeywordFolder> &keywords) const
{
    // Appends without touching what the caller already has. KeywordOf replaces its choice only for
    // a longer folder, so between folders of equal length the earlier entry wins.
    for (const SnapshotUser &user : users_)
        for (const auto &folder : user.keywordFolders)
            if (IsUserKeyword(folder.first))
                keywords.push_back({folder.first, WithoutTrailingSeparators(folder.second)});
}

std::string CDraftUsers::SidOfPath(const std::string &path) const
{
    for (const SnapshotUser &user : users_)
        if (IsPathAtOrBelow(path, user.folder))
            return user.sid;
    return std::string();
}

bool CDraftUsers::IsUsersItem(const DraftItem &item)
{
    std::string op = item.opCode;
    // Registry items are judged by the key they name or sit in, the others by the folder keyword
    // they start from.
    if (op == "del_regkey" || op == "del_regvalue") {
        std::string key = Attribute(item, op == "del_regkey" ? "name" : "key_path");
        return IsPathAtOrBelow(key, "HKCU");
    }
    if (op == "del_shortcut")
        return IsUserKeyword(Attribute(item, "rel_shortcut"));
    return (op == "del_folder" || op == "del_file") && IsUserKeyword(Attribute(item, "path"));
}

void CDraftUsers::MergeDuplicates(std::vector<DraftItem> &items)
{
    std::vector<DraftItem> kept;
    for (const DraftItem &item : items) {
        bool seen = false;
        // Attributes must match in order, names exactly and values without regard to case. The
        // sizes are compared first because std::equal would otherwise run past the shorter list.
        // The first of several duplicates stays, with its origin.
        for (const DraftItem &other : kept)
            seen = seen || (std::string(other.opCode) == item.opCode &&
                            other.attributes.size() == item.attributes.size() &&
                            std::equal(other.attributes.begin(), other.attributes.end(),
                                       item.attributes.begin(),
                                       [](const std::pair<std::string, std::string> &left,
                                          const std::pair<std::string, std::string> &right) {
                                           return left.first == right.first &&
                                                  FoldedCase(left.second) ==
                                                      FoldedCase(right.second);
                                       }));
        if (!seen)
            kept.push_back(item);
    }
    items.swap(kept);
}

// Works in three steps: collect the probes of users' items, note which of them BEFORE contains,
// then filter the items. The result is changed only after BEFORE has been read to its end, so a
// failure leaves it as it was.
bool CDraftUsers::LeaveOutWhatExistedBefore(const std::string &before, DraftResult &result,
                                            std::string &error) const
{
    std::vector<std::string> probes;
    for (const DraftItem &item : result.items)
        if (IsUsersItem(item) && !ProbeOf(item).empty())
            probes.push_back(ProbeOf(item));
    if (probes.empty())
        return true;
    // The binary searches need sorted lists, here and for met below. Repeats in either list do no
    // harm.
    std::sort(probes.begin(), probes.end());
    std::vector<std::string> met;
    auto look = [&probes, &met](const std::string &probe) {
        if (std::binary_search(probes.begin(), probes.end(), probe))
            met.push_back(probe);
    };

    CSnapshotReader reader(before, "BEFORE");
    if (!reader.Open()) {
        error = reader.Error();
        return false;
    }
    SnapshotEntry entry;
    // Next returns false at the end and on a failure alike; the reader's error text, checked after
    // the loop, tells the two apart.
    while (reader.Next(entry)) {
        std::string section = kSnapshotSections[entry.section];
        if (section == "reg") {
            std::string sid;
            // Recorded users' hives and the running account's own HKCU entries come out in the
            // same form here, so one probe covers them all. The SID is not used.
            std::string key = KeyPath(entry.path, sid);
            if (!IsPathAtOrBelow(key, "HKCU"))
                continue;
            // An entry with no name is the key itself. A value's name carries one leading
            // character that is dropped, so a name of just that character stands for an empty
            // value name.
            if (entry.name.empty())
                look("K" + FoldedCase(key));
            else
                look("V" + FoldedCase(key) + "\t" + FoldedCase(entry.name.substr(1)));
        } else if (section == "file") {
            // Every folder holding the path is tried, not just the closest, since the item may be
            // named from any of them. The size check skips the folder itself and keeps the cut in
            // range: below C:\Data (7 characters), C:\Data\Foo\a.ini is cut at 8 and gives
            // Foo\a.ini.
            for (const KeywordFolder &folder : userFolders_)
                if (IsPathAtOrBelow(entry.path, folder.folder) &&
                    entry.path.size() > folder.folder.size())
                    look("F" + folder.keyword + "\t" +
                         FoldedCase(entry.path.substr(folder.folder.size() + 1)));
        }
    }
    if (!reader.Error().empty()) {
        error = reader.Error();
        return false;
    }
    std::sort(met.begin(), met.end());
    std::vector<DraftItem> kept;
    for (const DraftItem &item : result.items) {
        // One match from any account takes the item out for all of them. An item with an empty
        // probe is never in met and stays.
        bool existed = IsUsersItem(item) &&
                       std::binary_search(met.begin(), met.end(), ProbeOf(item));
        if (!existed) {
            kept.push_back(item);
            continue;
        }
        std::string what = item.opCode;
        for (const auto &attribute : item.attributes)
            what += " " + attribute.first + "=\"" + attribute.second + "\"";
        result.leftOut.push_back(
            {what, "it was there before the install for one of the users the snapshots "
                   "recorded or for this account: run for every user, the item would remove "
                   "theirs too"});
    }
    result.items.swap(kept);
    return true;
}
