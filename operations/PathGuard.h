// The rules every removal applies to a path before it acts: a path the system would read some
// other way, a protected folder or one that holds one, and what a path really leads to.
#pragma once

#include <functional>
#include <string>

#include "ItemObserver.h"

class CItemReporting;
class CProtectedFolders;
class CSystemFolders;
struct SystemCalls;

// Why a path may not be acted on; nothing when it may.
struct PathRefusal {
    // In words, the protected folder left out: "it is or holds the protected folder".
    std::string reason;
    // The protected folder or key met; empty where the path's form decided.
    std::string met;

    bool Refused() const { return !reason.empty(); }
    // For the log: the reason with what it met.
    std::string Text() const { return met.empty() ? reason : reason + " " + met; }
};

// Tells the observers of a refusal of the path.
void ReportRefusal(CItemReporting &reporting, TargetKind kind, const std::string &path,
                   const PathRefusal &refusal);

// What the folder rules read of a run: its protected set and the system's folders, each looked
// up only when a rule first asks for it; the protected folders of the other user its items act
// for (null for the running account); the long form of a canonical path, as the run keeps
// them; the calls that tell where a path leads.
struct FolderRules {
    std::function<const CProtectedFolders &()> protectedFolders;
    std::function<const CSystemFolders &()> systemFolders;
    std::function<const CProtectedFolders *()> userFolders;
    std::function<std::string(const std::string &)> longForm;
    const SystemCalls &systemCalls;
};

// Whether the folder may be removed or walked, as named and as it really is.
PathRefusal FolderRefusal(const FolderRules &rules, const std::string &path);

// The same for a folder a removal met inside a tree whose top passed: the folder is named by
// its canonical form, and only the protected set is asked.
PathRefusal FolderInTreeRefusal(const FolderRules &rules, const std::string &canonical);

// Whether a path may be removed as a file. Only its form counts: a file is never a protected
// folder, and files inside them (a driver, an entry in the fonts) are what scripts remove.
PathRefusal FileRefusal(const std::string &path);

// Whether a tool program may be started. The program is the tools folder (ending with "\")
// joined with the item's name; the name, with "." and ".." resolved, must lead inside that
// folder and hold no drive, device form or quote (which would end the quoted program name on
// the command line). Without a tools folder the program is a whole path of the caller's, and
// only the quote counts.
PathRefusal ToolRefusal(const std::string &toolsFolder, const std::string &program);
