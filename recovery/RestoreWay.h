// The folders restore writes into, each held open from the moment it is checked, and the calls
// restore writes through while it holds them. A folder on the way can be renamed and a link
// put in its place between any check and the write that follows it: each file or folder that
// a write opens or makes is therefore opened inside the folder held for it, through the
// folder's handle, or, where the system cannot, asked once it is open whether it is the entry
// of its name inside that folder, by the file system's numbers for the two. One that is not
// was reached through something swapped in since: a file or folder the write made there goes
// again, one that was there is left as it was, and nothing is written into it. A folder
// written into through its handle is asked after each item whether it is still where its
// path leads: one moved aside keeps what went into it (the folder the run took it from,
// wherever that is now), and the item fails.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "OpenedEntries.h"
#include "SystemCalls.h"

class CRestoreWay {
public:
    // Restore's writes go through Calls(); base is the table they end in. One restore at a
    // time holds a way: the table's entries carry no context of their own.
    explicit CRestoreWay(const SystemCalls &base);
    ~CRestoreWay();
    CRestoreWay(const CRestoreWay &) = delete;
    CRestoreWay &operator=(const CRestoreWay &) = delete;

    const SystemCalls &Calls() const { return guarded_; }

    // The folder of the last write refused for a swap, cleared by asking; empty when none.
    std::string TakeSwapped();
    // Restore's words for a folder so refused.
    static const char kSwappedText[];

    // For the table's entries: the held folder the path lies in, opened (once) without
    // following a link and asked again, by the entries its way lists, for a link above it.
    // Null, with the folder noted as swapped, when it is a link or one lies on its way; null
    // with the system's error when it cannot be opened.
    const OpenedEntry *Held(const std::string &path);
    // Whether the open handle is the entry named by the path's last part in that folder.
    bool IsEntryOf(const OpenedEntry &folder, const std::string &path, HANDLE opened);
    // The same for a path the caller has no handle for: it is opened as the name calls open it.
    bool IsEntryOf(const OpenedEntry &folder, const std::string &path);
    void NoteSwapped(const std::string &path);
    // A file was opened or made through the folder's handle, which no swap above can mislead,
    // but which writes into the folder wherever it was moved to.
    void WroteInto(const OpenedEntry &folder);
    // A folder written into through its handle since the last asking that is no longer the
    // entry its path names (moved aside, and maybe a link put in its place); empty when none.
    // Such a folder is held no more.
    std::string MovedAside();
    const SystemCalls &Base() const { return base_; }

private:
    const SystemCalls &base_;
    SystemCalls guarded_;
    // The base's calls, opening entries only to look at them.
    SystemCalls looking_;
    // By the comparable form of each folder's path.
    std::map<std::string, std::unique_ptr<OpenedEntry>> held_;
    std::string swapped_;
    std::set<const OpenedEntry *> wroteInto_;
};
