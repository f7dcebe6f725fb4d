// What the removal primitives tell those who watch a run: the outcome of every script item, each
// thing an item removes or queues, the moment before each removal, and the processes, tools,
// folder keywords and shortcuts met on the way. The diagnostic log is for people; this is for
// programs (the console's preview, summary and exit code, and whatever else builds on them).
#pragma once

#include <windows.h>

#include <string>

#include "OperationRequest.h"
#include "RegistryView.h"

// What became of an item, or of one thing an item touched.
enum ItemOutcome {
    kOutcomeRemoved,     // gone now
    kOutcomeAtRestart,   // queued for removal at the next restart; restartCause says why
    kOutcomeNotFound,    // nothing there to remove; never a failure: a version that is not
                         // installed finds nothing
    kOutcomeRefused,     // a guard rail kept it; protectedTarget names the folder or key met
    kOutcomeFailed,      // there, and neither removed nor queued; error holds the system's answer
    kOutcomeCarriedOut,  // a process stopped, a tool started
    kOutcomeKept,        // there, and left alone on purpose: an if_empty target that was not
                         // empty, reason saying what it holds; or the key of a value item that
                         // the key rules keep, reason saying why and protectedTarget the key met
    kOutcomeCount,       // how many there are: each has its words in ItemWords.cpp
};

enum TargetKind {
    kTargetFile,
    kTargetFolder,
    kTargetLink,      // a junction or symbolic link, removed without following it
    kTargetShortcut,  // a shortcut file, or a folder searched for shortcuts
    kTargetKey,
    kTargetValue,
    kTargetProcess,
    kTargetTool,
    kTargetIniEntry,  // an entry of win.ini
    kTargetNothing,   // an item of an op code that names no operation
    kTargetKindCount,
};

// Why something waits for the restart, or why a removal done now still needs one.
enum RestartCause {
    kRestartNotNeeded,
    kRestartInUse,       // the system refused the removal now; error says how
    kRestartByName,      // the name carries the marker that asks for the restart only
    kRestartForContent,  // a folder that still holds what waits for the restart
    kRestartForService,  // a service's key is gone, the service stays registered until then
    kRestartCauseCount,
};

// A tool of an exec_tool item, after it started.
enum ToolWait {
    kToolNotWaitedFor,
    kToolEnded,          // within the wait; exitCode holds its exit code
    kToolStillRunning,   // the wait ran out first
};

// One thing an item removed, queued, refused or could not remove: the item's own target, or a
// file, folder or link of a folder tree, or a shortcut a search matched.
struct EntryReport {
    TargetKind kind = kTargetFile;
    // A file, folder or link path; a key path as the item names it; a process's module name;
    // a tool's command line; the win.ini file.
    std::string path;
    // A value's name; a win.ini entry as "[section] key".
    std::string name;
    ItemOutcome outcome = kOutcomeNotFound;
    RestartCause restartCause = kRestartNotNeeded;
    // The Win32 error (or registry result) behind a restart, a failure or a missing target;
    // 0 when there is none.
    DWORD error = 0;
    // The protected folder or registry key a refusal met.
    std::string protectedTarget;
    // In words, where the outcome alone does not say it ("a folder, not a file").
    std::string reason;
};

// What a shortcut item turned out to be, as its primitive found the path.
enum ShortcutForm {
    kShortcutFormUnsaid,  // no primitive said (a report made another way, or refused unlooked-at)
    kShortcutFile,        // one shortcut file, removed whatever it points to
    kShortcutSearch,      // a folder searched for the shortcuts to the item's target
};

// One script item, once the primitive is done with it.
struct ItemReport {
    // The section being walked, empty outside a walk; the op code the item ran under.
    std::string section;
    std::string opCode;
    OperationRequest item;
    // The registry view a key's or value's item acts on, as the dispatcher reads the item's.
    RegistryView view = kRegistryView32;
    // The other user the item acted for (a run for every user), by SID; empty for the account
    // the program runs as.
    std::string user;
    TargetKind kind = kTargetNothing;
    // The target as resolved: the item's path below its folder keyword, its key path, its
    // process's module name, its tool's command line; a value's or shortcut target's name.
    std::string target;
    std::string name;
    ItemOutcome outcome = kOutcomeNotFound;
    ShortcutForm shortcutForm = kShortcutFormUnsaid;
    // The entry that decided the outcome: the target itself, or the thing inside a folder tree
    // or a shortcut search that waits, was refused or failed first. Its outcome is the item's.
    EntryReport decisive;
    // Set when the item leaves anything for the restart, a service key included.
    bool restartNeeded = false;
    // What went at once below the target of a folder tree or a shortcut search (links count
    // as files), the target itself aside.
    unsigned removedFiles = 0;
    unsigned removedFolders = 0;
    // Tools only.
    ToolWait toolWait = kToolNotWaitedFor;
    DWORD exitCode = 0;
    // The primitive's result code, as the diagnostic log shows it.
    int result = 0;
};

// A removal the primitive is about to make: the last moment to look at what is still there.
// It may still not happen (the target turns out missing or in use); the entry that follows says.
struct RemovalTarget {
    TargetKind kind = kTargetFile;
    // A file, folder or link path; a key path as the item names it; the win.ini file.
    std::string path;
    // A value's name; a win.ini entry as "[section] key".
    std::string name;
    // Keys and values: the root and the subkey the path stands for, and the registry view's
    // access bit (KEY_WOW64_64KEY for the 64-bit view of a 64-bit Windows; 0 for the other).
    HKEY root = nullptr;
    std::string subKey;
    REGSAM view = 0;
};

// Every event has a default that ignores it, so an observer names only what it needs. The calls
// come on the thread that runs the operations, in the order things happen: the entries of an
// item, and its events, before the item's own report.
class IItemObserver {
public:
    virtual ~IItemObserver() {}

    virtual void OnItem(const ItemReport &) {}
    virtual void OnEntry(const EntryReport &) {}
    virtual void OnAboutToRemove(const RemovalTarget &) {}
    // Asked right after OnAboutToRemove: false keeps the target as it is (a backup that could
    // not save it), with why in reason; the primitive reports the target failed.
    virtual bool AllowRemoval(const RemovalTarget &, std::string & /*reason*/) { return true; }

    virtual void OnProcessStopped(const std::string & /*moduleName*/, DWORD /*processId*/) {}
    // A preview's recording launch starts no process: its id is 0.
    virtual void OnToolStarted(const std::string & /*commandLine*/, DWORD /*processId*/) {}
    virtual void OnToolEnded(const std::string & /*commandLine*/, ToolWait, DWORD /*exitCode*/) {}
    // result is 0 with the folder, or the code that kept the keyword from standing for one.
    virtual void OnKeywordResolved(const std::string & /*keyword*/, int /*result*/,
                                   const std::string & /*folder*/)
    {
    }
    virtual void OnShortcutMatched(const std::string & /*shortcut*/,
                                   const std::string & /*target*/)
    {
    }
};
