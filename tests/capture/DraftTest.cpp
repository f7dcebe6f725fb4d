// draft through the delivered console over hand-made snapshots of a small install: what the
// install added becomes items below keywords, what it changed is listed and never an item,
// NOISE and churn are left out, check passes the script; bad input changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "TestSupport.h"

using namespace consoletest;
using namespace testsupport;

namespace {

std::string MachineName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return name;
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

const char kRun[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kUninstall[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string Snapshot(const std::string &machine, const std::string &time,
                     const std::vector<std::string> &entries)
{
    std::string text = "uninstall-snapshot 1\nmachine\t" + machine + "\ntime\t" + time +
                       "\tsome time\nsystem\tnt\tnative\n";
    for (const std::string &entry : entries)
        text += entry + "\n";
    return text + "end\t" + std::to_string(entries.size()) + "\t0\n";
}

struct Fixture {
    std::string pf = ProgramFilesFolder();
    // Where the snapshots are kept: outside the temporary folders, so that only being the
    // draft's own files leaves them out.
    std::string own = WindowsFolder().substr(0, 2) + "\\" + UniqueName("drafttest");
    std::string dir(const std::string &path) { return "file\t" + path + "\t\tdir\t0\t00000010\t01DD000000000000"; }
    std::string file(const std::string &path, int size)
    {
        return "file\t" + path + "\t\tfile\t" + std::to_string(size) + "\t00000020\t01DD000000000000";
    }
    std::string key(const std::string &path) { return "reg\t" + path + "\t\tkey"; }
    std::string value(const std::string &key, const std::string &name, const std::string &text)
    {
        return "reg\t" + key + "\t=" + name + "\t1\ttext:" + text + "%00";
    }

    std::vector<std::string> Before()
    {
        return {dir(own), dir(pf + "\\Old"), file(pf + "\\Old\\shared.dll", 100),
                key(kRun), value(kRun, "Canary", "x"), value(kRun, "Mode", "a"),
                key("HKLM\\SOFTWARE"), key(kUninstall)};
    }
    std::vector<std::string> Noise()
    {
        return {dir(own), dir(pf + "\\Old"), file(pf + "\\Old\\shared.dll", 100),
                key(kRun), value(kRun, "Canary", "x"), value(kRun, "Mode", "a"),
                value(kRun, "NoiseValue", "n"), key("HKLM\\SOFTWARE"), key(kUninstall)};
    }
    std::vector<std::string> After()
    {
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

bool HasLine(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(Draft, WhatTheInstallAddedBecomesItemsAndCheckPassesThem)
{
    Fixture fixture;
    MakeFolder(fixture.own);
    struct Removal {
        std::string path;
        ~Removal() { RemoveTree(path); }
    } removal{fixture.own};
    std::string machine = MachineName();
    auto folder = [&fixture](const char *name) { return fixture.own + "\\" + name; };
    WriteFile(folder("before.snap"), Snapshot(machine, "01DD000000000000", fixture.Before()));
    WriteFile(folder("noise.snap"), Snapshot(machine, "01DD000000000001", fixture.Noise()));
    WriteFile(folder("after.snap"), Snapshot(machine, "01DD000000000002", fixture.After()));

    ConsoleResult draft = RunConsole({"draft", folder("before.snap"), folder("after.snap"),
                                      "--noise", folder("noise.snap"), "--out",
                                      folder("draft.xml")});
    ASSERT_EQ(0u, draft.exitCode) << draft.err;
    std::string script = ReadFile(folder("draft.xml"));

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
    ASSERT_NE(std::string::npos, end);
    std::string items = script.substr(0, end);
    for (const char *name : {"shared.dll", "Canary", "Mode", "NoiseValue", "setup.tmp", "\"Old\"",
                             "after.snap"})
        EXPECT_FALSE(HasLine(items, name)) << name;
    std::string after = script.substr(end);
    EXPECT_TRUE(HasLine(after, "shared.dll: changed")) << after;
    EXPECT_TRUE(HasLine(after, "value Mode: changed")) << after;
    EXPECT_TRUE(HasLine(after, "Left out: 1 changes NOISE shows as well, 2 of the system's own "
                               "churn")) << after;

    ConsoleResult check = RunConsole({"check", folder("draft.xml")});
    EXPECT_EQ(0u, check.exitCode) << check.out;
    EXPECT_TRUE(HasLine(check.out, ": 0 errors and ")) << check.out;

    ConsoleResult json = RunConsole({"draft", folder("before.snap"), folder("after.snap"),
                                     "--json"});
    EXPECT_EQ(0u, json.exitCode);
    EXPECT_TRUE(HasLine(json.out, "\"op_code\": \"del_folder\"") ||
                HasLine(json.out, "\"op_code\":\"del_folder\""))
        << json.out;
}

struct BadInputCase {
    const char *name;
    // Replaces the AFTER file's text; null keeps the good one.
    const char *afterText;
    bool otherMachine;
    bool older;
    bool swapped;
    bool truncated;
    bool unwritableOut;
    const char *said;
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
    };
    Fixture fixture;
    std::string machine = MachineName();
    for (const BadInputCase &c : cases) {
        ScratchFolder folder("baddraft");
        WriteFile(folder / "before.snap", Snapshot(machine, "01DD000000000001", fixture.Before()));
        std::vector<std::string> entries = fixture.After();
        if (c.swapped)
            std::swap(entries[1], entries[2]);
        std::string after = Snapshot(c.otherMachine ? "ELSEWHERE" : machine,
                                     c.older ? "01DD000000000000" : "01DD000000000002", entries);
        if (c.truncated)
            after.resize(after.size() / 2);
        WriteFile(folder / "after.snap", c.afterText != nullptr ? c.afterText : after);
        std::string out = c.unwritableOut ? folder / "missing\\draft.xml" : folder / "draft.xml";
        ConsoleResult result = RunConsole(
            {"draft", folder / "before.snap", folder / "after.snap", "--out", out});
        EXPECT_EQ(1u, result.exitCode) << c.name;
        EXPECT_TRUE(HasLine(result.err, c.said)) << c.name << ": " << result.err;
        EXPECT_TRUE(HasLine(result.err, "nothing was written")) << c.name;
        EXPECT_FALSE(Exists(out)) << c.name;
    }
}

}  // namespace
