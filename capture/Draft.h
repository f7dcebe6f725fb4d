// A script drafted from what appeared between two snapshots of one machine: every addition an
// item (or covered by the item of a new folder or key above it), every other change listed for
// the author, the machine's own churn left out.
#pragma once

#include <string>
#include <vector>

struct DraftInput {
    std::string before;
    std::string after;
    // Empty for none: a snapshot taken after BEFORE without installing.
    std::string noise;
    // Files the snapshots or the draft are written to, left out as the tool's own.
    std::vector<std::string> ownFiles;
};

// One item of the drafted script.
struct DraftItem {
    // The section's element name ("special_folders") and the op code.
    const char *section;
    const char *opCode;
    const char *element;
    // Attribute names and values, in the order written.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Where it came from, for the comment beside it.
    std::string origin;
};

// What the draft saw but made no item of, and why.
struct DraftNote {
    std::string what;
    std::string why;
};

struct DraftResult {
    std::string productName;
    std::string appPathKey;
    std::string appPathView;
    std::string installFolder;
    // "win_nt" or "win_9x", from the family the snapshots were taken on.
    std::string branch;
    std::vector<DraftItem> items;
    // What the install changed or removed, old and new state: never an item.
    std::vector<DraftNote> changes;
    // Additions left out: the machine's churn, NOISE's changes, protected targets.
    std::vector<DraftNote> leftOut;
    // Items of a user's own drafted from other users' profiles as well: the script is meant to
    // run with --all-users.
    bool forEveryUser = false;
    unsigned long long churnLeftOut = 0;
    unsigned long long noiseLeftOut = 0;
};

// Reads the snapshots and drafts; false, with the reason in error, when a snapshot cannot be
// used (then nothing is written anywhere).
bool DraftScript(const DraftInput &input, DraftResult &result, std::string &error);

// The drafted script as XML.
std::string DraftScriptText(const DraftResult &result);
