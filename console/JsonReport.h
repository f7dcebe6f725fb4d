// The document preview --json and run --json print in place of their text: the status rows,
// every item as the operations reported it, the summary's counts and the exit code.
#pragma once

#include <string>
#include <vector>

#include "ItemObserver.h"
#include "RunSummary.h"

class CJsonReport : public IItemObserver {
public:
    // A preview leaves out what only a run can know, as its text does.
    explicit CJsonReport(bool preview) : preview_(preview) {}

    void OnItem(const ItemReport &report) override;
    // A status row, as the engine reports it; the items that follow it belong to versionKey.
    // Its index, for the note a preview adds once it knows the version's folder.
    size_t Row(const char *text, int ok, const std::string &versionKey);
    void RowNote(size_t row, const std::string &note);
    // A line of the text output that belongs to no row nor item (the system account's note,
    // the backup's size).
    void Note(const std::string &note) { notes_.push_back(note); }
    // What ended the command early, and the text the console would print on standard error.
    void Error(const std::string &error) { error_ = error; }

    struct Ending {
        std::string script;
        bool loaded = false;
        int exitCode = 0;
        // A preview's: what the run it foretells would end with; -1 when there is none.
        int runExitCode = -1;
    };
    // The whole document; the summary when the run got as far as its rows.
    std::string Document(const Ending &ending, const CRunSummary *summary) const;

private:
    struct RowRecord {
        std::string version;
        bool ok;
        std::string text;
        std::string note;
    };
    struct ItemRecord {
        std::string version;
        std::string section;
        std::string opCode;
        TargetKind kind;
        std::string target;
        std::string name;
        std::string outcome;
        std::string reason;
        DWORD error;
        std::string protectedTarget;
        bool restartNeeded;
        std::string view;
        std::string user;
    };

    bool preview_;
    std::string version_;
    std::vector<RowRecord> rows_;
    std::vector<ItemRecord> items_;
    std::vector<std::string> notes_;
    std::string error_;
};

// Ends a preview or a run before its rows: the text on standard error, or with --json the
// document that holds it (without its final line break) and no rows. Gives the exit code back.
int EndEarly(bool json, CJsonReport &report, CJsonReport::Ending ending, int exitCode,
             const std::string &text);
