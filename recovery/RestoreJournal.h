// The files a restore is about to write, kept in the backup folder until the restore ends. A
// restore stopped in the middle of a file (killed, its console closed) leaves it cut short
// where a whole one was expected: the next restore knows it for its own unfinished write by
// this record, and writes it again where its bytes are still the start of its copy.
#pragma once

#include <set>
#include <string>

#include "OwnedHandles.h"

extern const char kRestoreJournalName[];

class CRestoreJournal {
public:
    // What an earlier restore of the backup folder recorded and never saw to its end.
    explicit CRestoreJournal(const std::string &backupFolder);
    CRestoreJournal(const CRestoreJournal &) = delete;
    CRestoreJournal &operator=(const CRestoreJournal &) = delete;

    // Whether an earlier restore was about to write the file (its comparable form).
    bool Unfinished(const std::string &comparable) const;
    // Recorded before the file's first byte is written. A journal that cannot be written
    // keeps nothing from going back: only a later stop could not be mended.
    void AboutToWrite(const std::string &comparable);
    // The restore ended: nothing it began is unfinished, and the record goes.
    void Ended();

private:
    std::string path_;
    std::set<std::string> unfinished_;
    COwnedHandle file_;
    bool unwritable_ = false;
};
