// How the console words an item's outcome, and the summary a run and a preview end with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemWording.h"
#include "RunSummary.h"

namespace {

// The defaults describe an outcome with no error, no restart and nothing to explain. There is no
// parameter for the entry's name: a test that needs one sets it on the result.
EntryReport Entry(TargetKind kind, const std::string &path, ItemOutcome outcome, DWORD error = 0,
                  RestartCause cause = kRestartNotNeeded, const std::string &reason = "",
                  const std::string &protectedTarget = "")
{
    EntryReport entry;
    entry.kind = kind;
    entry.path = path;
    entry.outcome = outcome;
    entry.error = error;
    entry.restartCause = cause;
    entry.reason = reason;
    entry.protectedTarget = protectedTarget;
    return entry;
}

// An item decided by its entry: the target is the entry's path unless given.
ItemReport Item(TargetKind kind, const EntryReport &decisive, const std::string &target = "",
                const std::string &name = "")
{
    ItemReport report;
    report.kind = kind;
    // The item's target may be spelled differently from the path that decided it: C:\P\d#####.sys
    // beside C:\P~1\d.sys, or a folder beside one file in it.
    report.target = target.empty() ? decisive.path : target;
    report.name = name;
    report.decisive = decisive;
    report.outcome = decisive.outcome;
    // An item can be done and still need the restart: a service's key is removed at once, yet its
    // cause, kRestartForService, sets this. The outcome alone would miss it.
    report.restartNeeded =
        decisive.outcome == kOutcomeAtRestart || decisive.restartCause != kRestartNotNeeded;
    return report;
}

ItemReport Counted(ItemReport report, unsigned files, unsigned folders)
{
    report.removedFiles = files;
    report.removedFolders = folders;
    return report;
}

// The outcome is kOutcomeCarriedOut however the tool ended; the wait decides what the line adds.
// The exit code is worded for kToolEnded, so the rows with another wait pass 0.
ItemReport Tool(ToolWait wait, DWORD exitCode)
{
    ItemReport report = Item(kTargetTool, Entry(kTargetTool, "\"C:\\t.exe\" /q", kOutcomeCarriedOut));
    report.toolWait = wait;
    report.exitCode = exitCode;
    return report;
}

struct LineCase {
    ItemReport report;
    bool preview;
    std::string line;
};

TEST(ItemWording, EachOutcomeSaysWhatAndWhy)
{
    // A value and an INI entry are known by a path and a name. The rows below give Item() the same
    // name again, since the report and its deciding entry each carry one.
    EntryReport value = Entry(kTargetValue, "HKCU\\Run", kOutcomeFailed, 5);
    value.name = "Tray";
    EntryReport iniEntry = Entry(kTargetIniEntry, "C:\\windows\\win.ini", kOutcomeRemoved);
    iniEntry.name = "[Internal] Device";
    const LineCase cases[] = {
        {Item(kTargetFile, Entry(kTargetFile, "C:\\P\\a.dll", kOutcomeRemoved)), false,
         "removed: file C:\\P\\a.dll"},
        {Item(kTargetFile, Entry(kTargetFile, "C:\\P\\a.dll", kOutcomeAtRestart, 32,
                                 kRestartInUse)),
         false, "at restart: file C:\\P\\a.dll (in use, error 32)"},
        {Item(kTargetFile, Entry(kTargetFile, "C:\\P~1\\d.sys", kOutcomeAtRestart, 0,
                                 kRestartByName),
              "C:\\P\\d#####.sys"),
         false, "at restart: file C:\\P\\d#####.sys (C:\\P~1\\d.sys: named for the restart)"},
        {Item(kTargetFile, Entry(kTargetFile, "C:\\P\\a.dll", kOutcomeNotFound, 2)), false,
         "not found: file C:\\P\\a.dll"},
        {Item(kTargetFile, Entry(kTargetFile, "a.dll", kOutcomeNotFound, 0, kRestartNotNeeded,
                                 "folder keyword x stands for no folder here")),
         false, "not found: file a.dll (folder keyword x stands for no folder here)"},
        {Item(kTargetFile, Entry(kTargetFile, "C:\\P", kOutcomeFailed, 0, kRestartNotNeeded,
                                 "a folder, not a file")),
         false, "failed: file C:\\P (a folder, not a file)"},
        {Counted(Item(kTargetFolder, Entry(kTargetFolder, "C:\\P\\Data", kOutcomeRemoved)), 1, 2),
         false, "removed: folder C:\\P\\Data (1 file, 2 folders)"},
        {Counted(Item(kTargetFolder,
                      Entry(kTargetFile, "C:\\P\\Data\\h.log", kOutcomeAtRestart, 32,
                            kRestartInUse),
                      "C:\\P\\Data\\"),
                 3, 1),
         false,
         "at restart: folder C:\\P\\Data\\ (3 files and 1 folder removed now; "
         "C:\\P\\Data\\h.log: in use, error 32)"},
        {Item(kTargetFolder, Entry(kTargetFolder, "C:\\windows", kOutcomeRefused, 0,
                                   kRestartNotNeeded, "a drive root or a system folder",
                                   "C:\\windows"),
              "C:\\windows\\"),
         false,
         "refused: folder C:\\windows\\ (a drive root or a system folder; protected: "
         "C:\\windows)"},
        {Item(kTargetFolder, Entry(kTargetFolder, "C:\\P\\Absent", kOutcomeNotFound, 2)), false,
         "not found: folder C:\\P\\Absent"},
        {Item(kTargetKey, Entry(kTargetKey, "HKLM\\S\\Services\\X", kOutcomeRemoved, 0,
                                kRestartForService)),
         false, "removed: key HKLM\\S\\Services\\X (a service: it stays registered until the "
                "restart)"},
        {Item(kTargetValue, value, "HKCU\\Run", "Tray"), false,
         "failed: value \"Tray\" of HKCU\\Run (error 5)"},
        {Item(kTargetProcess, Entry(kTargetProcess, "Cv.exe", kOutcomeCarriedOut)), false,
         "stopped: process Cv.exe"},
        {Item(kTargetProcess, Entry(kTargetProcess, "Cv.exe", kOutcomeFailed, 0,
                                    kRestartNotNeeded,
                                    "the list of running processes cannot be read")),
         false, "failed: process Cv.exe (the list of running processes cannot be read)"},
        {Tool(kToolEnded, 3), false, "started: tool \"C:\\t.exe\" /q (exit code 3)"},
        {Tool(kToolStillRunning, 0), false,
         "started: tool \"C:\\t.exe\" /q (still running when the wait ran out)"},
        {Tool(kToolNotWaitedFor, 0), false, "started: tool \"C:\\t.exe\" /q"},
        // A preview starts nothing, so it cannot tell how a tool would end nor what it changes.
        {Tool(kToolNotWaitedFor, 0), true,
         "started: tool \"C:\\t.exe\" /q (a preview starts no tool: what it would change, the "
         "lines after it cannot show)"},
        {Item(kTargetShortcut, Entry(kTargetFile, "C:\\L\\P.lnk", kOutcomeRemoved)), false,
         "removed: shortcut C:\\L\\P.lnk"},
        {Item(kTargetShortcut, Entry(kTargetShortcut, "C:\\L", kOutcomeNotFound), "C:\\L",
              "C:\\P\\P.exe"),
         false, "not found: shortcuts to C:\\P\\P.exe in C:\\L"},
        {Item(kTargetIniEntry, iniEntry, "C:\\windows\\win.ini", "[Internal] Device"), false,
         "removed: win.ini entry [Internal] Device of C:\\windows\\win.ini"},
        {Item(kTargetNothing, Entry(kTargetNothing, "x", kOutcomeNotFound, 0, kRestartNotNeeded,
                                    "op code \"Del_File\" names no operation")),
         false, "not found: item x (op code \"Del_File\" names no operation)"},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(ItemLine(c.report, c.preview), c.line);
}

// What the shortcut primitive said of its path outweighs what the deciding entry suggests: a
// marked shortcut file is queued under another path than the item's, and is still one file.
TEST(ItemLine, AShortcutItemIsWordedAsItsPrimitiveSaidItWas)
{
    // Works on a copy of the report. Item() leaves the form at the report's default, which the
    // third case relies on.
    auto said = [](ItemReport report, ShortcutForm form) {
        report.shortcutForm = form;
        return report;
    };
    // The queued path lacks the ##### of the item's target, and the item has a name. By these
    // alone the report reads as a search for shortcuts to C:\P\P.exe, which the form has to
    // overrule.
    const EntryReport queued = Entry(kTargetFile, "C:\\L\\P.lnk", kOutcomeAtRestart, 0,
                                     kRestartByName);
    const EntryReport missing = Entry(kTargetShortcut, "C:\\L", kOutcomeNotFound);
    // The first and third cases differ in the form alone: with kShortcutFile the text is "shortcut
    // C:\L\#####P.lnk", without it "shortcuts to C:\P\P.exe in C:\L\#####P.lnk". In the second,
    // form and entry agree on a search.
    const struct {
        ItemReport report;
        bool search;
    } cases[] = {
        {said(Item(kTargetShortcut, queued, "C:\\L\\#####P.lnk", "C:\\P\\P.exe"),
              kShortcutFile),
         false},
        {said(Item(kTargetShortcut, missing, "C:\\L", "C:\\P\\P.exe"), kShortcutSearch),
         true},
        // Unsaid, the same report reads as the deciding entry suggests.
        {Item(kTargetShortcut, queued, "C:\\L\\#####P.lnk", "C:\\P\\P.exe"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report.target);
        EXPECT_EQ(c.search, IsShortcutSearch(c.report));
        std::string described = DescribeTarget(c.report);
        EXPECT_EQ(c.search ? "shortcuts to C:\\P\\P.exe in " + c.report.target
                           : "shortcut " + c.report.target,
                  described);
    }
}

TEST(RunSummary, CountsEveryOutcomeAndNamesWhatADeploymentSystemMustHear)
{
    CRunSummary summary;
    summary.OnItem(Item(kTargetFile, Entry(kTargetFile, "C:\\P\\a.dll", kOutcomeRemoved)));
    summary.OnItem(Item(kTargetFile, Entry(kTargetFile, "C:\\P\\b.dll", kOutcomeRemoved)));
    summary.OnItem(Item(kTargetFile, Entry(kTargetFile, "C:\\P\\c.dll", kOutcomeAtRestart, 32,
                                           kRestartInUse)));
    summary.OnItem(Item(kTargetFile, Entry(kTargetFile, "C:\\P\\d.dll", kOutcomeNotFound, 2)));
    // Counted as removed and also listed under the restart: the numbers go by the outcome, the
    // restart list by the need for one.
    summary.OnItem(Item(kTargetKey, Entry(kTargetKey, "HKLM\\S\\Services\\X", kOutcomeRemoved, 0,
                                          kRestartForService)));
    summary.OnItem(Item(kTargetKey, Entry(kTargetKey, "HKCU\\", kOutcomeRefused, 0,
                                          kRestartNotNeeded, "a whole registry root", "HKCU\\")));
    summary.OnItem(Item(kTargetProcess, Entry(kTargetProcess, "Cv.exe", kOutcomeFailed, 5)));
    summary.OnItem(Item(kTargetProcess, Entry(kTargetProcess, "Tray.exe", kOutcomeCarriedOut)));
    EXPECT_TRUE(summary.AnyRefusedOrFailed());

    // Items that were removed, not found or stopped and wait for no restart appear as numbers
    // only. The others stand under a heading that replaces the outcome word of their line, and in
    // the restart list c.dll comes before the key, as they were reported.
    std::vector<std::string> run = {
        "Summary: 3 removed, 1 waiting for the restart, 1 not found, 1 refused, 1 failed "
        "(1 process stopped, 0 tools started)",
        "Refused:",
        "\tkey HKCU\\ (a whole registry root; protected: HKCU\\)",
        "Failed:",
        "\tprocess Cv.exe (error 5)",
        "A restart is needed for:",
        "\tfile C:\\P\\c.dll (in use, error 32)",
        "\tkey HKLM\\S\\Services\\X (a service: it stays registered until the restart)",
    };
    EXPECT_EQ(summary.Lines(false), run);
    std::vector<std::string> preview = summary.Lines(true);
    // Ends the test here if the preview is shorter, before the fixed indexes below read past its
    // end.
    ASSERT_EQ(preview.size(), run.size());
    // "Summary: " is 9 characters long, so everything from "3 removed" on must be the same in both
    // forms.
    EXPECT_EQ(preview[0], "A run would come to: " + run[0].substr(9));
    // The restart heading is at 5, after the summary line and two lines each for the refused and
    // the failed.
    EXPECT_EQ(preview[5], "A run would need a restart for:");
}

// A key emptied by its value's item but kept by the key rules is not "not empty"; neither kind
// is a failure.
TEST(RunSummary, AKeyARuleKeepsIsListedApartFromWhatIsNotEmpty)
{
    CRunSummary summary;
    // Both items have the outcome kOutcomeKept. The key's entry alone names a protected target,
    // here the key itself, and it is the one expected under the rule's heading.
    summary.OnItem(Item(kTargetFolder, Entry(kTargetFolder, "C:\\P", kOutcomeKept, 0,
                                             kRestartNotNeeded, "not empty: it holds Q")));
    summary.OnItem(Item(kTargetKey, Entry(kTargetKey, "HKLM\\S\\Run", kOutcomeKept, 0,
                                          kRestartNotNeeded, "the system's", "HKLM\\S\\Run")));
    EXPECT_FALSE(summary.AnyRefusedOrFailed());
    std::vector<std::string> run = summary.Lines(false);
    // The summary line, two headings with one item each, and the closing line about the restart.
    ASSERT_EQ(6u, run.size());
    EXPECT_EQ("Kept, not empty:", run[1]);
    EXPECT_EQ("\tfolder C:\\P (not empty: it holds Q)", run[2]);
    EXPECT_EQ("Kept by a rule:", run[3]);
    // Only the beginning of the line is fixed; what follows the reason is left open here.
    EXPECT_EQ(0u, run[4].find("\tkey HKLM\\S\\Run (the system's")) << run[4];
    std::vector<std::string> preview = summary.Lines(true);
    // A preview rewords the headings but keeps their places, so the indexes 1 and 3 serve for both
    // lists.
    ASSERT_EQ(run.size(), preview.size());
    EXPECT_EQ("Would be kept, not empty:", preview[1]);
    EXPECT_EQ("Would be kept by a rule:", preview[3]);
}

TEST(RunSummary, NotFoundIsNoFailureAndNothingWaitingNeedsNoRestart)
{
    CRunSummary summary;
    // Error 2 on both items does not turn them into failures. The missing tool counts among the
    // not found and not among the tools started.
    summary.OnItem(Item(kTargetFile, Entry(kTargetFile, "C:\\P\\d.dll", kOutcomeNotFound, 2)));
    summary.OnItem(Item(kTargetTool, Entry(kTargetTool, "\"t.exe\" ", kOutcomeNotFound, 2)));
    EXPECT_FALSE(summary.AnyRefusedOrFailed());
    // Comparing the whole list also shows that groups without items get no heading, and that the
    // restart line is there even when nothing waits.
    std::vector<std::string> expected = {
        "Summary: 0 removed, 0 waiting for the restart, 2 not found, 0 refused, 0 failed "
        "(0 processes stopped, 0 tools started)",
        "No restart is needed.",
    };
    EXPECT_EQ(summary.Lines(false), expected);
    EXPECT_EQ(summary.Lines(true).back(), "A run would not need a restart.");
}

}  // namespace
