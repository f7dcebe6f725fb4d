// draft through the delivered console over hand-made snapshots of a small install: what the
// install added becomes items below keywords, what it changed is listed and never an item,
// NOISE and churn are left out, check passes the script; bad input changes nothing; the branch
// follows the snapshots' family; other users' hives and folders drafted for a run for every user.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "TestSupport.h"

using namespace consoletest;
using namespace testsupport;

namespace {

// Both snapshots of a draft have to name the same machine, and the tests write this name into
// them. The size passed in counts the terminating null, so the buffer is one longer than the
// longest name; if the call fails the name stays empty.
std::string MachineName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return name;
}

// Returned without a trailing backslash for an ordinary folder such as C:\Windows, so callers
// append "\\Temp\\..." themselves. Fixture also takes the first two characters as the drive, which
// relies on a path that starts with a drive letter.
std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

// The Run key stands in BEFORE and AFTER alike, so what differs below it are values: one added,
// one changed, one that NOISE adds too and one left as it was.
const char kRun[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kUninstall[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// header: lines after the system's (the other users of a snapshot taken for every user).
std::string Snapshot(const std::string &machine, const std::string &time,
                     const std::vector<std::string> &entries,
                     const std::string &system = "nt\tnative",
                     const std::vector<std::string> &header = {})
{
    // Fields are separated by tabs and each record ends in a newline. The system field itself
    // holds two parts, as in "nt\tnative", so a caller passes the tab along with it.
    std::string text = "uninstall-snapshot 1\nmachine\t" + machine + "\ntime\t" + time +
                       "\tsome time\nsystem\t" + system + "\n";
    // These lines have to stand between the system line and the first entry. The loop for the
    // entries comes after it for that reason.
    for (const std::string &line : header)
        text += line + "\n";
    for (const std::string &entry : entries)
        text += entry + "\n";
    // The closing line carries the number of entries, counted here so that a list can grow without
    // a second edit: three entries give "end\t3\t0". Cutting the text in half loses this line.
    return text + "end\t" + std::to_string(entries.size()) + "\t0\n";
}

// The draft the console writes to d.xml in the folder for snapshots of the two lists of
// entries, and the script cut where its items end: what follows them is the list of what the
// draft left out. Both parts empty when the script has no end.
struct Drafted {
    ConsoleResult run;
    // The whole of d.xml, kept for failure messages and for tests that don't care which side of
    // the closing tag a line is on.
    std::string script;
    // Everything before the closing tag. Tests that say something is not an item must search here,
    // because the notes may name the same key or file with good reason.
    std::string items;
    // Starts with the closing tag itself and runs to the end of the file, so no text of the script
    // is lost between the two parts.
    std::string notes;
};

// Both snapshots get the same machine, system and header, so the entries and the time are all that
// differ. The draft stays in the caller's folder as d.xml, where the tests run check on it
// afterwards; the folder must therefore outlive the result's use.
Drafted DraftOf(const ScratchFolder &folder, const std::vector<std::string> &before,
                const std::vector<std::string> &after, const std::string &system = "nt\tnative",
                const std::vector<std::string> &header = {})
{
    std::string machine = MachineName();
    // BEFORE's time is one lower than AFTER's in the last digit. The draft refuses a BEFORE newer
    // than AFTER, so the two must not be exchanged.
    WriteFile(folder / "before.snap",
              Snapshot(machine, "01DD000000000000", before, system, header));
    WriteFile(folder / "after.snap", Snapshot(machine, "01DD000000000001", after, system, header));
    Drafted drafted;
    drafted.run = RunConsole(
        {"draft", folder / "before.snap", folder / "after.snap", "--out", folder / "d.xml"});
    drafted.script = ReadFile(folder / "d.xml");
    size_t end = drafted.script.find("</drafted_uninstall>");
    // Without this test substr would throw for a missing end. The parts stay empty instead, and
    // callers assert on the exit code and on items to report a failed draft with its own message.
    if (end != std::string::npos) {
        drafted.items = drafted.script.substr(0, end);
        drafted.notes = drafted.script.substr(end);
    }
    return drafted;
}

// Builds snapshot lines and the three lists most tests start from. The lists are plain text in the
// order a snapshot must have, files before registry and sorted within each; an entry added in the
// wrong place makes the draft refuse the file as out of order.
struct Fixture {
    std::string pf = ProgramFilesFolder();
    // Where the snapshots are kept: outside the temporary folders, so that only being the
    // draft's own files leaves them out.
    std::string own = WindowsFolder().substr(0, 2) + "\\" + UniqueName("drafttest");
    // The fields after the path are the same for every folder, so a folder found in two snapshots
    // compares as unchanged and one found only in AFTER is an addition.
    std::string dir(const std::string &path) { return "file\t" + path + "\t\tdir\t0\t00000010\t01DD000000000000"; }
    // Size is the one thing a caller can vary, so a changed file is made by giving another size:
    // shared.dll has 100 in Before and 200 in After, and is reported as changed.
    std::string file(const std::string &path, int size)
    {
        return "file\t" + path + "\t\tfile\t" + std::to_string(size) + "\t00000020\t01DD000000000000";
    }
    // A key's line ends after the word key. Its values are lines of their own that repeat the
    // path, and they follow the line of the key.
    std::string key(const std::string &path) { return "reg\t" + path + "\t\tkey"; }
    // The name goes behind an equals sign, which sets a value's line apart from its key's, and the
    // text is closed by %00. value(kRun, "Mode", "a") ends in "\t=Mode\t1\ttext:a%00" after the
    // key's path.
    std::string value(const std::string &key, const std::string &name, const std::string &text)
    {
        return "reg\t" + key + "\t=" + name + "\t1\ttext:" + text + "%00";
    }

    // The state that must survive the script: a folder with a shared file, two Run values and the
    // two containers that After adds keys to.
    std::vector<std::string> Before()
    {
        return {dir(own), dir(pf + "\\Old"), file(pf + "\\Old\\shared.dll", 100),
                key(kRun), value(kRun, "Canary", "x"), value(kRun, "Mode", "a"),
                key("HKLM\\SOFTWARE"), key(kUninstall)};
    }
    // Before plus NoiseValue and nothing else. After holds the same value, so a draft given this
    // list has exactly one change to leave out as noise.
    std::vector<std::string> Noise()
    {
        return {dir(own), dir(pf + "\\Old"), file(pf + "\\Old\\shared.dll", 100),
                key(kRun), value(kRun, "Canary", "x"), value(kRun, "Mode", "a"),
                value(kRun, "NoiseValue", "n"), key("HKLM\\SOFTWARE"), key(kUninstall)};
    }
    // Before with one example of each thing the draft must sort out: additions, a changed file and
    // a changed value, the noise value, a temporary file and the draft's own snapshot. The second
    // and third entries are also what the out of order case below exchanges, so keep those two a
    // sorted pair.
    std::vector<std::string> After()
    {
        // Both Vendor and Vendor\Product are new. The inner folder is the installation folder
        // because the entry's InstallLocation names it, and the outer one is left to be removed
        // only if empty.
        std::string product = pf + "\\Vendor\\Product";
        std::string entry = std::string(kUninstall) + "\\Product";
        return {dir(own),
                file(own + "\\after.snap", 900),
                dir(pf + "\\Old"),
                file(pf + "\\Old\\new.dll", 10),
                file(pf + "\\Old\\shared.dll", 200),
                dir(pf + "\\Vendor"),
                dir(product),
                file(product + "\\app.exe", 18432),
                file(WindowsFolder() + "\\Temp\\setup.tmp", 5),
                key(kRun),
                value(kRun, "Canary", "x"),
                value(kRun, "Mode", "b"),
                value(kRun, "NoiseValue", "n"),
                value(kRun, "Product", product + "\\app.exe"),
                key("HKLM\\SOFTWARE"),
                key(kUninstall),
                key(entry),
                value(entry, "DisplayName", "Product"),
                value(entry, "DisplayVersion", "1.0"),
                value(entry, "InstallLocation", product),
                key("HKLM\\SOFTWARE\\Vendor"),
                key("HKLM\\SOFTWARE\\Vendor\\Product"),
                "process\t" + product + "\\app.exe\t"};
    }
};

// Finds the part anywhere in the text, not as a whole line. An expectation may therefore be a
// fragment, and a name that must be absent needs enough around it, such as quotes, not to match
// inside a longer path.
bool HasLine(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(Draft, WhatTheInstallAddedBecomesItemsAndCheckPassesThem)
{
    Fixture fixture;
    MakeFolder(fixture.own);
    // This folder is not a ScratchFolder, so its removal is tied to the scope. A failed ASSERT
    // returns from the test at once, and the destructor still runs then.
    struct Removal {
        std::string path;
        ~Removal() { RemoveTree(path); }
    } removal{fixture.own};
    std::string machine = MachineName();
    auto folder = [&fixture](const char *name) { return fixture.own + "\\" + name; };
    // The times rise by one from BEFORE over NOISE to AFTER, the order in which such snapshots
    // would be taken.
    WriteFile(folder("before.snap"), Snapshot(machine, "01DD000000000000", fixture.Before()));
    WriteFile(folder("noise.snap"), Snapshot(machine, "01DD000000000001", fixture.Noise()));
    WriteFile(folder("after.snap"), Snapshot(machine, "01DD000000000002", fixture.After()));

    ConsoleResult draft = RunConsole({"draft", folder("before.snap"), folder("after.snap"),
                                      "--noise", folder("noise.snap"), "--out",
                                      folder("draft.xml")});
    // Asserted rather than expected, since without a draft the checks below would only repeat this
    // failure many times.
    ASSERT_EQ(0u, draft.exitCode) << draft.err;
    std::string script = ReadFile(folder("draft.xml"));

    // Fragments of the script, each from entries of After. The folder line counts what is below
    // Product: app.exe alone, so 1 entries, and its 18432 bytes are printed with a separator.
    // Items below HKLM carry a view and the one below HKCU has none.
    const char *const expected[] = {
        "<version1>Product 1.0</version1>",
        "<app_path key=\"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product\" "
        "name=\"InstallLocation\" view=\"32\"/>",
        "<install_folder name=\"Vendor\\Product\"/>",
        "<process target_name=\"app.exe\"/>",
        "<file name=\"Old\\new.dll\" path=\"program_files\"/>  <!-- added by the install: a "
        "file, 10 bytes -->",
        "<folder name=\"\" path=\"app_path\"/>  <!-- added by the install: a folder, 1 entries, "
        "18,432 bytes -->",
        "<folder name_if_empty=\"Vendor\" path=\"program_files\"/>",
        "<key name=\"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product\" "
        "view=\"32\"/>",
        "<key name=\"HKLM\\SOFTWARE\\Vendor\" view=\"32\"/>",
        "<value key_path=\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" "
        "name=\"Product\"/>",
    };
    for (const char *line : expected)
        EXPECT_TRUE(HasLine(script, line)) << line << "\nin\n" << script;

    // What existed at BEFORE, NOISE's own change and the system's churn are never items; what
    // the install changed is listed after the script.
    size_t end = script.find("</drafted_uninstall>");
    // substr throws when it is given npos as its start, so the test has to stop here if the
    // closing tag is missing.
    ASSERT_NE(std::string::npos, end);
    std::string items = script.substr(0, end);
    // Old is searched with its quotes because the new file's item rightly holds Old\new.dll. With
    // quotes only an item for the folder Old itself would match.
    for (const char *name : {"shared.dll", "Canary", "Mode", "NoiseValue", "setup.tmp", "\"Old\"",
                             "after.snap"})
        EXPECT_FALSE(HasLine(items, name)) << name;
    std::string after = script.substr(end);
    // The install changed these two, so undoing them is not a matter of removal. They are looked
    // for behind the closing tag, where they must be named even though the items leave them out.
    EXPECT_TRUE(HasLine(after, "shared.dll: changed")) << after;
    EXPECT_TRUE(HasLine(after, "value Mode: changed")) << after;
    EXPECT_TRUE(HasLine(after, "Left out: 1 changes NOISE shows as well, 2 of the system's own "
                               "churn")) << after;

    // Exit code 0 allows warnings, and the text searched for fixes only the number of errors.
    ConsoleResult check = RunConsole({"check", folder("draft.xml")});
    EXPECT_EQ(0u, check.exitCode) << check.out;
    EXPECT_TRUE(HasLine(check.out, ": 0 errors and ")) << check.out;

    // The same snapshots without --out, so the draft is read from the console's output. No noise
    // is given either, and this part only looks for the operation that removes a folder.
    ConsoleResult json = RunConsole({"draft", folder("before.snap"), folder("after.snap"),
                                     "--json"});
    EXPECT_EQ(0u, json.exitCode);
    // Either spacing after the colon will do, so the check doesn't depend on how the JSON is laid
    // out.
    EXPECT_TRUE(HasLine(json.out, "\"op_code\": \"del_folder\"") ||
                HasLine(json.out, "\"op_code\":\"del_folder\""))
        << json.out;
}

// Each case switches on one defect and leaves the rest good, so the message in said can be put
// down to that defect alone.
struct BadInputCase {
    const char *name;
    // Replaces the AFTER file's text; null keeps the good one.
    const char *afterText;
    bool otherMachine;
    // Gives AFTER a time that ends in 0, while BEFORE's ends in 1.
    bool older;
    bool swapped;
    // Cuts the finished text in half, which takes the closing line with the number of entries
    // away.
    bool truncated;
    bool unwritableOut;
    // A fragment that the error output must hold, next to the words that nothing was written.
    const char *said;
    // AFTER records another user where BEFORE records none.
    bool afterForEveryUser = false;
};

TEST(Draft, BadInputIsRefusedAndNothingIsWritten)
{
    const BadInputCase cases[] = {
        {"other format", "hello\n", false, false, false, false, false, "not a snapshot file"},
        {"another machine", nullptr, true, false, false, false, false, "two machines"},
        {"BEFORE newer", nullptr, false, true, false, false, false, "is newer than AFTER"},
        {"out of order", nullptr, false, false, true, false, false, "out of order"},
        {"truncated", nullptr, false, false, false, true, false, "truncated"},
        {"unwritable output", nullptr, false, false, false, false, true, "cannot write"},
        {"one taken for every user", nullptr, false, false, false, false, false,
         "take every snapshot of a draft the same way", true},
    };
    Fixture fixture;
    std::string machine = MachineName();
    for (const BadInputCase &c : cases) {
        // A folder of its own for each case, so a draft that one case wrongly wrote could not fail
        // the next case as well.
        ScratchFolder folder("baddraft");
        // BEFORE's time lies between the two that AFTER can get, ending in 0 and in 2, which lets
        // the same file serve the good order and the wrong one.
        WriteFile(folder / "before.snap", Snapshot(machine, "01DD000000000001", fixture.Before()));
        std::vector<std::string> entries = fixture.After();
        // Exchanges the file own\after.snap with the folder Old. The number of entries stays
        // right, so the order is the only thing to object to.
        if (c.swapped)
            std::swap(entries[1], entries[2]);
        std::vector<std::string> users;
        // Only AFTER gets the user line. The two snapshots then cover different sets of users, and
        // what they don't share could not be told from what the install added.
        if (c.afterForEveryUser)
            users.push_back("user\tS-1-5-21-9-9-9-1001\tC:\\users\\bob");
        std::string after = Snapshot(c.otherMachine ? "ELSEWHERE" : machine,
                                     c.older ? "01DD000000000000" : "01DD000000000002", entries,
                                     "nt\tnative", users);
        if (c.truncated)
            after.resize(after.size() / 2);
        WriteFile(folder / "after.snap", c.afterText != nullptr ? c.afterText : after);
        // The folder missing is not created, so the draft cannot open its output even though both
        // snapshots are good.
        std::string out = c.unwritableOut ? folder / "missing\\draft.xml" : folder / "draft.xml";
        ConsoleResult result = RunConsole(
            {"draft", folder / "before.snap", folder / "after.snap", "--out", out});
        // Refusal has one exit code for all cases; what tells them apart is the message. The
        // output path must not exist afterwards in any of them.
        EXPECT_EQ(1u, result.exitCode) << c.name;
        EXPECT_TRUE(HasLine(result.err, c.said)) << c.name << ": " << result.err;
        EXPECT_TRUE(HasLine(result.err, "nothing was written")) << c.name;
        EXPECT_FALSE(Exists(out)) << c.name;
    }
}

struct StandInCase {
    // The part before the tab is the family and picks the branch: nt gives win_nt and 9x gives
    // win_9x.
    const char *system;
    // What the install added, besides what BEFORE holds.
    bool programFolder;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
};

TEST(Draft, TheBranchFollowsTheFamilyAndWhatNoEntryTellsIsLeftToTheAuthor)
{
    Fixture fixture;
    const StandInCase cases[] = {
        // One new folder below Program Files is the installation folder.
        {"nt\tnative",
         true,
         {"<win_nt>", "<install_folder name=\"Tool\"/>", "<folder name=\"\" path=\"app_path\"/>"},
         {"version version1 still has the drafted stand-in"}},
        // Nothing tells the folder: a stand-in for it too.
        {"9x\tnative",
         false,
         {"<win_9x>", "<install_folder name=\"PRODUCT FOLDER - fill in\"/>",
          "<key name=\"HKLM\\SOFTWARE\\ToolVendor\""},
         {"version version1 still has the drafted stand-in",
          "<install_folder> still has the drafted stand-in"}},
    };
    for (const StandInCase &c : cases) {
        ScratchFolder folder("standindraft");
        std::vector<std::string> before = {fixture.dir(fixture.pf + "\\Old"),
                                           fixture.key("HKLM\\SOFTWARE")};
        // Built in the order a snapshot needs: the folders below Program Files first, then
        // HKLM\SOFTWARE, then the key below it. Moving a push_back would make the draft refuse the
        // file.
        std::vector<std::string> after = {fixture.dir(fixture.pf + "\\Old")};
        if (c.programFolder) {
            after.push_back(fixture.dir(fixture.pf + "\\Tool"));
            after.push_back(fixture.file(fixture.pf + "\\Tool\\tool.exe", 10));
        }
        after.push_back(fixture.key("HKLM\\SOFTWARE"));
        if (!c.programFolder)
            after.push_back(fixture.key("HKLM\\SOFTWARE\\ToolVendor"));
        Drafted drafted = DraftOf(folder, before, after, c.system);
        ASSERT_EQ(0u, drafted.run.exitCode) << c.system << ": " << drafted.run.err;
        const std::string &script = drafted.script;
        for (const std::string &line : c.lines)
            EXPECT_TRUE(HasLine(script, line)) << line << "\nin\n" << script;

        // The stand-ins pass, but check says to replace each, and a strict check refuses the
        // script until then.
        ConsoleResult check = RunConsole({"check", folder / "d.xml"});
        EXPECT_EQ(0u, check.exitCode) << check.out;
        EXPECT_TRUE(HasLine(check.out, ": 0 errors, ")) << check.out;
        for (const std::string &warning : c.warnings)
            EXPECT_TRUE(HasLine(check.out, "warning: " + warning)) << warning << "\n" << check.out;
        // The same script that has just passed with 0 errors exits with 1 here, because --strict
        // doesn't let the warnings through.
        EXPECT_EQ(1u, RunConsole({"check", folder / "d.xml", "--strict"}).exitCode);
    }
}

TEST(Draft, OtherUsersAdditionsBecomeItemsOfTheirOwnForARunForEveryUser)
{
    Fixture fixture;
    ScratchFolder folder("usersdraft");
    const std::string sid = "S-1-5-21-9-9-9-1001";
    // Bob's profile is a path in the entries only and is not created on disk. The draft must take
    // what it knows of him from the snapshots.
    const std::string bob = fixture.own + "\\bob";
    const std::string roaming = bob + "\\AppData\\Roaming";
    const std::string hive = "HKU\\" + sid;
    char ownAppData[MAX_PATH] = "";
    // This account's real folder is needed, since an addition below it has to be recognised as one
    // below app_data. The user line of the header does that for bob.
    ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, ownAppData));
    // Ties the user's identifier to the profile and to the folder that app_data means for him.
    // That is how roaming\Vendor can be written as name Vendor and path app_data.
    std::vector<std::string> header = {"user\t" + sid + "\t" + bob + "\tapp_data=" + roaming};
    // The two accounts start out different: bob has a folder Shared and a key Shared, this account
    // has neither. The case below depends on that difference.
    std::vector<std::string> before = {
        fixture.dir(bob),
        fixture.dir(bob + "\\AppData"),
        fixture.dir(roaming),
        fixture.dir(roaming + "\\Shared"),
        fixture.file(bob + "\\NTUSER.DAT", 100),
        fixture.dir(ownAppData),
        fixture.key("HKCU\\Software"),
        fixture.key(hive),
        fixture.key(hive + "\\Software"),
        fixture.key(hive + "\\Software\\Shared"),
    };
    std::vector<std::string> after = {
        fixture.dir(bob),
        fixture.dir(bob + "\\AppData"),
        fixture.dir(roaming),
        fixture.dir(roaming + "\\Shared"),
        fixture.dir(roaming + "\\Vendor"),
        fixture.file(roaming + "\\Vendor\\settings.ini", 42),
        // The hive file changes with every load: the system's churn, not the install's.
        fixture.file(bob + "\\NTUSER.DAT", 200),
        fixture.file(bob + "\\ntuser.dat.LOG1", 10),
        fixture.dir(ownAppData),
        // The same for a folder of this account's below a per-user keyword.
        fixture.dir(std::string(ownAppData) + "\\Shared"),
        fixture.key("HKCU\\Software"),
        // This account got it new, but bob had it before: a run for every user would take his.
        fixture.key("HKCU\\Software\\Shared"),
        fixture.key("HKCU\\Software\\Vendor"),
        fixture.key(hive),
        fixture.key(hive + "\\Software"),
        fixture.key(hive + "\\Software\\Shared"),
        fixture.value(hive + "\\Software\\Shared", "Added", "1"),
        fixture.key(hive + "\\Software\\Vendor"),
    };
    Drafted drafted = DraftOf(folder, before, after, "nt\tnative", header);
    ASSERT_EQ(0u, drafted.run.exitCode) << drafted.run.err;
    const std::string &script = drafted.script;
    ASSERT_FALSE(drafted.items.empty()) << script;
    const std::string &items = drafted.items;

    const char *const expected[] = {
        "run the script for every user (the console's all-users option)",
        "<folder name=\"Vendor\" path=\"app_data\"/>  <!-- added by the install for user "
        "S-1-5-21-9-9-9-1001: a folder",
        "<value key_path=\"HKCU\\Software\\Shared\" name=\"Added\"/>  <!-- added by the install "
        "for user S-1-5-21-9-9-9-1001: a value",
    };
    for (const char *line : expected)
        EXPECT_TRUE(HasLine(items, line)) << line << "\nin\n" << script;
    // The same key new in two hives is one item.
    const std::string vendorKey = "<key name=\"HKCU\\Software\\Vendor\"/>";
    size_t first = items.find(vendorKey);
    ASSERT_NE(std::string::npos, first) << script;
    // The search goes on behind the first match and leaves out the end of the tag, so a second
    // item for the key is found even if other attributes follow its name.
    EXPECT_EQ(std::string::npos, items.find("HKCU\\Software\\Vendor\"", first + vendorKey.size()))
        << script;
    // The key Shared is searched with the end of its tag, because the item for the value Added
    // rightly names the same key in key_path, where a name follows instead.
    for (const char *name : {"HKU\\", "NTUSER", "ntuser", "\"HKCU\\Software\\Shared\"/>",
                             "<folder name=\"Shared\""})
        EXPECT_FALSE(HasLine(items, name)) << name << "\nin\n" << script;
    // Shared was new for this account but not for bob. Such an item is dropped for both and
    // explained behind the closing tag, once for the key and once for the folder.
    const std::string &rest = drafted.notes;
    EXPECT_TRUE(HasLine(rest, "del_regkey name=\"HKCU\\Software\\Shared\": it was there before "
                              "the install for one of the users"))
        << rest;
    EXPECT_TRUE(HasLine(rest, "del_folder name=\"Shared\" path=\"app_data\": it was there "
                              "before the install for one of the users"))
        << rest;

    ConsoleResult check = RunConsole({"check", folder / "d.xml"});
    EXPECT_EQ(0u, check.exitCode) << check.out;
    EXPECT_TRUE(HasLine(check.out, ": 0 errors, ")) << check.out;
}

// The result of the call is not looked at: the buffer starts out empty, and the test on new keys
// asserts that the path is not.
std::string LocalAppDataFolder()
{
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

// A fresh account has no CurrentVersion key of its own: a per-user install makes it, the
// Uninstall container in it and its entry in that, plus settings of its own in the system's
// keys. The run keeps the containers and the system's keys, so the draft goes down to the entry.
TEST(Draft, BelowNewKeysARunKeepsTheNewKeysItRemovesAreTheItems)
{
    Fixture fixture;
    ScratchFolder folder("keptkeysdraft");
    // The only one of these keys that BEFORE holds. CurrentVersion and all that is below it are
    // therefore new, and taking the topmost new key as the item would take the containers with it.
    const std::string windows = "HKCU\\Software\\Microsoft\\Windows";
    const std::string current = windows + "\\CurrentVersion";
    const std::string entry = current + "\\Uninstall\\Per-user Tool";
    const std::string tweaks = current + "\\Tweaks";
    const std::string product = LocalAppDataFolder() + "\\Programs\\Per-user Tool";
    ASSERT_FALSE(LocalAppDataFolder().empty());
    std::vector<std::string> before = {fixture.dir(LocalAppDataFolder()), fixture.key(windows)};
    std::vector<std::string> after = {fixture.dir(LocalAppDataFolder()),
                                      fixture.dir(LocalAppDataFolder() + "\\Programs"),
                                      fixture.dir(product),
                                      fixture.file(product + "\\tool.exe", 10),
                                      fixture.key(windows),
                                      fixture.value(windows, "Stray", "x"),
                                      fixture.key(current),
                                      fixture.value(current, "ToolMode", "1"),
                                      fixture.key(tweaks),
                                      fixture.value(tweaks, "Mode", "1"),
                                      fixture.key(tweaks + "\\Deeper"),
                                      fixture.key(current + "\\Uninstall"),
                                      fixture.key(entry),
                                      fixture.value(entry, "DisplayIcon", product + "\\tool.exe,0"),
                                      fixture.value(entry, "DisplayName", "Per-user Tool"),
                                      fixture.value(entry, "DisplayVersion", "2.0")};
    Drafted drafted = DraftOf(folder, before, after);
    ASSERT_EQ(0u, drafted.run.exitCode) << drafted.run.err;
    ASSERT_FALSE(drafted.items.empty()) << drafted.script;
    const std::string &items = drafted.items;
    const std::string &notes = drafted.notes;

    // The entry is found below the new containers, and its folder, which the script cannot tell
    // a run (no InstallLocation, not below Program Files), is named by its own keyword.
    for (const std::string &line :
         {std::string("<version1>Per-user Tool 2.0</version1>"),
          "<key name=\"" + entry + "\"/>  <!-- added by the install: a key, with 3 keys and "
                                   "values below it -->",
          std::string("<folder name=\"Programs\\Per-user Tool\" path=\"local_app_data\"/>")})
        EXPECT_TRUE(HasLine(items, line)) << line << "\nin\n" << items;
    EXPECT_FALSE(HasLine(items, "app_path")) << items;
    // The first two end in a quote since the entry's own path begins with them and must be
    // allowed. Tweaks has no quote, so the key Deeper below it is ruled out by the same search.
    for (const std::string &kept : {current + "\"", current + "\\Uninstall\"", tweaks})
        EXPECT_FALSE(HasLine(items, kept)) << kept << "\nin\n" << items;
    for (const char *value : {"\"Stray\"", "\"ToolMode\"", "\"Mode\""})
        EXPECT_FALSE(HasLine(items, value)) << value << "\nin\n" << items;

    // Each key and value kept is listed with the run's own reason.
    for (const std::string &line :
         {"reg " + current + ": a key a run refuses: it is or holds the protected key",
          "reg " + tweaks + ": a key a run refuses: no product registers a key of its own there",
          "reg " + tweaks + "\\Deeper: a key a run refuses",
          "reg " + tweaks + " value Mode: a value a run refuses",
          "reg " + windows + " value Stray: a value a run refuses"})
        EXPECT_TRUE(HasLine(notes, line)) << line << "\nin\n" << notes;

    ConsoleResult check = RunConsole({"check", folder / "d.xml"});
    EXPECT_EQ(0u, check.exitCode) << check.out;
    EXPECT_TRUE(HasLine(check.out, ": 0 errors")) << check.out;
}

// A new folder a run keeps (Windows Installer's cache, made on its first use; a keyword's own
// folder a fresh account lacks) stays, and the files the install put in it are the items.
TEST(Draft, BelowANewFolderARunKeepsTheFilesInItAreTheItems)
{
    Fixture fixture;
    // The new folder, the item that the file in it must become, and the reason given for keeping
    // the folder.
    struct KeptFolderCase {
        std::string folder;
        std::string item;
        std::string why;
    };
    const KeptFolderCase cases[] = {
        {WindowsFolder() + "\\Installer",
         "<file name=\"Installer\\1a2b.msi\" path=\"windows_folder\"/>", "a folder a run refuses"},
        {LocalAppDataFolder(), "<file name=\"1a2b.msi\" path=\"local_app_data\"/>",
         "the folder of the keyword local_app_data itself"},
    };
    for (const KeptFolderCase &c : cases) {
        ScratchFolder folder("keptfolderdraft");
        // The path up to its last backslash, C:\Windows for C:\Windows\Installer. BEFORE holds
        // this parent alone, which makes the folder itself new in AFTER.
        std::string parent = c.folder.substr(0, c.folder.find_last_of('\\'));
        std::vector<std::string> before = {fixture.dir(parent)};
        std::vector<std::string> after = {fixture.dir(parent), fixture.dir(c.folder),
                                          fixture.file(c.folder + "\\1a2b.msi", 10)};
        Drafted drafted = DraftOf(folder, before, after);
        ASSERT_EQ(0u, drafted.run.exitCode) << drafted.run.err;
        ASSERT_FALSE(drafted.items.empty()) << drafted.script;
        const std::string &items = drafted.items;
        EXPECT_TRUE(HasLine(items, c.item)) << c.item << "\nin\n" << items;
        // The space keeps the search to items that remove a folder. The file's item must be there
        // while the folder around it is not.
        EXPECT_FALSE(HasLine(items, "<folder ")) << items;
        // The note starts with file although it is about a folder, as it uses the word that opens
        // the entry's line in the snapshot.
        EXPECT_TRUE(HasLine(drafted.notes, "file " + c.folder + ": " + c.why))
            << c.why << "\nin\n" << drafted.notes;
        ConsoleResult check = RunConsole({"check", folder / "d.xml"});
        EXPECT_EQ(0u, check.exitCode) << check.out;
        EXPECT_TRUE(HasLine(check.out, ": 0 errors")) << check.out;
    }
}

TEST(Draft, AHiveBeforeCouldNotReadIsNoItem)
{
    Fixture fixture;
    ScratchFolder folder("hivedraft");
    const std::string sid = "S-1-5-21-9-9-9-1002";
    // The same header goes into both snapshots, so they count as taken the same way. That the hive
    // is absent from BEFORE shows in the entries alone.
    std::vector<std::string> header = {"user\t" + sid + "\t" + fixture.own + "\\carol"};
    // BEFORE lists the user but could not read the hive; AFTER could.
    std::vector<std::string> before = {fixture.key("HKCU\\Software")};
    std::vector<std::string> after = {fixture.key("HKCU\\Software"), fixture.key("HKU\\" + sid),
                                      fixture.key("HKU\\" + sid + "\\Software")};
    // Written out here instead of through DraftOf, because this draft is given no --out and is
    // read from the console's output.
    std::string machine = MachineName();
    WriteFile(folder / "before.snap", Snapshot(machine, "01DD000000000000", before, "nt\tnative", header));
    WriteFile(folder / "after.snap", Snapshot(machine, "01DD000000000001", after, "nt\tnative", header));
    ConsoleResult draft = RunConsole({"draft", folder / "before.snap", folder / "after.snap"});
    ASSERT_EQ(0u, draft.exitCode) << draft.err;
    size_t end = draft.out.find("</drafted_uninstall>");
    ASSERT_NE(std::string::npos, end) << draft.out;
    // Every key of the hive looks new, since BEFORE has none to compare with. Drafting them would
    // remove keys the user may have had all along, so no key item may appear.
    EXPECT_FALSE(HasLine(draft.out.substr(0, end), "<key ")) << draft.out;
    EXPECT_TRUE(HasLine(draft.out.substr(end), "a whole hive, which no item names")) << draft.out;
}

// A product's value in a key Windows Installer shares takes the key with it where the install
// made the key, since a run refuses the key whole; where the key was there before, only the
// value goes.
TEST(Draft, AProductsValueInANewSharedKeyTakesTheKeyWithIt)
{
    Fixture fixture;
    ScratchFolder folder("sharedkeysdraft");
    // One code used as the name of a value in four keys: one that was there before and three that
    // the install made. The draft should treat them differently by that alone.
    const std::string product = "2A6C1E04D7B512E4C9A3F04D2B8E7A11";
    // Below CurrentVersion, where the rules read nothing of the machine the test runs on.
    const std::string current = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    const std::string upgradeCodes = current + "\\Installer\\UpgradeCodes";
    // Was there before with another value in it, so removing the key would take that value too.
    // Here the product's value must go by itself.
    const std::string family = upgradeCodes + "\\11111111111111111111111111111111";
    const std::string newFamily = upgradeCodes + "\\6B2E0C1A4D7E5F3B8C9A0D1E2F3A4B5C";
    // A new shared key holding a value no packed code names, which a run refuses.
    const std::string oddFamily = upgradeCodes + "\\9A0D1E2F3A4B5C6B2E0C1A4D7E5F3B8C";
    // The account's key is in BEFORE, but Components below it is not. That gives a new container
    // which a run keeps, with a new key in it that can go.
    const std::string account = current + "\\Installer\\UserData\\S-1-5-18";
    const std::string component = account + "\\Components\\7C3F1D2B5E8F6A4C9D0B1E2F3A4B5C6D";
    const std::string entry = std::string(kUninstall) + "\\Sample";
    std::vector<std::string> before = {
        fixture.key("HKLM\\SOFTWARE"),
        fixture.key("HKLM\\SOFTWARE\\Microsoft"),
        fixture.key("HKLM\\SOFTWARE\\Microsoft\\Windows"),
        fixture.key(current),
        fixture.key(current + "\\Installer"),
        fixture.key(upgradeCodes),
        fixture.key(family),
        fixture.value(family, "33333333333333333333333333333333", ""),
        fixture.key(current + "\\Installer\\UserData"),
        fixture.key(account),
        fixture.key(kUninstall)};
    std::vector<std::string> after = {
        fixture.key("HKLM\\SOFTWARE"),
        fixture.key("HKLM\\SOFTWARE\\Microsoft"),
        fixture.key("HKLM\\SOFTWARE\\Microsoft\\Windows"),
        fixture.key(current),
        fixture.key(current + "\\Installer"),
        fixture.key(upgradeCodes),
        fixture.key(family),
        fixture.value(family, product, ""),
        fixture.value(family, "33333333333333333333333333333333", ""),
        fixture.key(newFamily),
        fixture.value(newFamily, product, ""),
        fixture.key(oddFamily),
        fixture.value(oddFamily, product, ""),
        fixture.value(oddFamily, "Stray", ""),
        fixture.key(current + "\\Installer\\UserData"),
        fixture.key(account),
        fixture.key(account + "\\Components"),
        fixture.key(component),
        fixture.value(component, product, "C:\\Program Files\\Sample\\sample.exe"),
        fixture.key(kUninstall),
        fixture.key(entry),
        fixture.value(entry, "DisplayName", "Sample"),
        fixture.value(entry, "DisplayVersion", "1.0")};
    Drafted drafted = DraftOf(folder, before, after);
    ASSERT_EQ(0u, drafted.run.exitCode) << drafted.run.err;
    ASSERT_FALSE(drafted.items.empty()) << drafted.script;
    const std::string &items = drafted.items;
    const std::string &notes = drafted.notes;

    // Stops short of the end of the tag, since the items differ just there: those in new keys go
    // on with key_if_empty, and the one in the old key closes at once.
    const std::string valueEnd = "\" name=\"" + product + "\" view=\"32\"";
    // oddFamily gets the same item as the other two. The key goes only if empty, so the value
    // Stray, which stays, keeps it in place.
    for (const std::string &key : {newFamily, oddFamily, component})
        EXPECT_TRUE(HasLine(items, "<value key_path=\"" + key + valueEnd +
                                       " key_if_empty=\"yes\"/>  <!-- added by the install: a "
                                       "value in a new key that goes with it -->"))
            << key << "\nin\n" << items;
    EXPECT_TRUE(HasLine(items, "<value key_path=\"" + family + valueEnd + "/>")) << items;
    // The new keys go with their values, not as keys of their own; the container stays.
    for (const std::string &key : {newFamily, component, account + "\\Components"})
        EXPECT_FALSE(HasLine(items, "<key name=\"" + key + "\"")) << key << "\nin\n" << items;
    // With the colon only a note about the key itself would match. Both keys go with their values,
    // so listing them as left out would be wrong; oddFamily is not in this list because its key
    // does stay.
    for (const std::string &key : {newFamily + ":", component + ":"})
        EXPECT_FALSE(HasLine(notes, key)) << key << "\nin\n" << notes;
    EXPECT_TRUE(HasLine(notes, "reg " + account + "\\Components: a key a run refuses")) << notes;
    // Stray is listed with its reason, and the note adds that the new key stays with it, so the
    // reader learns why a key the install made is still there after a run.
    EXPECT_TRUE(HasLine(notes, "reg " + oddFamily + " value Stray: a value a run refuses: "))
        << notes;
    EXPECT_TRUE(HasLine(notes, "; its new key stays with it")) << notes;

    ConsoleResult check = RunConsole({"check", folder / "d.xml"});
    EXPECT_EQ(0u, check.exitCode) << check.out;
    EXPECT_TRUE(HasLine(check.out, ": 0 errors")) << check.out;
}

}  // namespace
