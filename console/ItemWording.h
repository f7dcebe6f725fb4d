// The console's words for an item: what became of it, what it was about, and why.
#pragma once

#include <string>

#include "ItemObserver.h"
#include "ItemWords.h"

// Kinds and outcomes are named by the words of ItemWords.h.

// The target as the line names it: "file C:\...", "value "Name" of HKLM\...", "shortcuts to
// TARGET in FOLDER" for a search.
std::string DescribeTarget(const ItemReport &report);
std::string DescribeEntry(const EntryReport &entry);

// Why an entry came to its outcome: the restart's cause, the refusal's rule and the protected
// target, the failure's error; empty when the outcome says it all.
std::string EntryReason(const EntryReport &entry);

// The item's reason: what went below a folder, then its decisive entry's reason, named by its
// path when that is not the target itself. preview leaves out what only a run can know.
std::string ItemReason(const ItemReport &report, bool preview);

// Why a preview's tool line says less than the run's: the tool is not started.
extern const char kPreviewStartsNoTool[];

// "OUTCOME: TARGET" and the reason in parentheses when there is one.
std::string ItemLine(const ItemReport &report, bool preview);
std::string EntryLine(const EntryReport &entry, const std::string &detail = "");

// True for a shortcut item that searched a folder, rather than naming one shortcut file.
bool IsShortcutSearch(const ItemReport &report);
