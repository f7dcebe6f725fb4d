// A table of hostile scripts, each run whole against one prepared folder and registry key: the
// run finishes, the rows are the ones the structure gives, the one target goes only where the
// script names it properly, and the decoys around it come through untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSupport.h"

using enginetest::AllPhases;
using enginetest::CRecordingEngine;
using testsupport::ScratchKey;
using testsupport::OwnBranch;
using testsupport::Section;
using enginetest::StatusRow;
using enginetest::VersionRows;
using faulttest::CDecoys;
using testsupport::Escaped;
using testsupport::Sections;
using testsupport::Exists;
using testsupport::UniqueName;

namespace {

const char kProduct[] = "Fault product";
const int kHugeItemCount = 20000;

// What every script of the table may aim at: the installation folder (through app_path, from
// the registry), the one target file in it, and a registry key for the value items.
struct Ground {
    // Held without a trailing backslash, because target() puts in its own separator.
    std::string folder;
    // Both key paths are relative to HKEY_CURRENT_USER: the scripts put "HKCU\" in front, while
    // the test hands them bare to ScratchKey and the decoys.
    std::string appPathKey;
    std::string valueKey;
    std::string target() const { return folder + "\\target.dll"; }
    // The top element of a version key, with where its installation folder is found.
    std::string Top(const std::string &versionKey) const
    {
        // The value name has to match the one the test writes under appPathKey. With "fault" this
        // gives a fault element holding one app_path.
        return "<" + versionKey + "><app_path key=\"HKCU\\" + appPathKey +
               "\" name=\"InstallDir\"/></" + versionKey + ">";
    }
};

// The body goes in unescaped, so callers must pass well-formed markup: the test expects even the
// strangest script to load.
std::string Script(const std::string &root, const std::string &body)
{
    return "<?xml version=\"1.0\"?><" + root + ">" + body + "</" + root + ">";
}

// Every version gets the same product name, so the rows can't tell two versions apart by name,
// only by their phases.
std::string VersionList(const std::string &versionKey)
{
    return "<version_list><" + versionKey + ">" + kProduct + "</" + versionKey + "></version_list>";
}

// An empty branchBody still writes the branch element, which is a different case from leaving
// uninstall_information out altogether.
std::string Information(const std::string &versionKey, const std::string &branchBody)
{
    return "<uninstall_information><" + versionKey + "><" + OwnBranch() + ">" + branchBody +
           "</" + OwnBranch() + "></" + versionKey + "></uninstall_information>";
}

// The proper item for the target: its name below app_path.
const char kTargetItem[] = "<file name=\"target.dll\" path=\"app_path\"/>";

// The table fills this by position, so the order of the fields matters.
struct HostileCase {
    std::string what;
    std::string xml;
    // What RunAndUnload must return: 0 where no version is listed, 1 in the other cases, even if
    // nothing was removed.
    int runResult;
    std::vector<StatusRow> rows;
    bool targetGoes;
};

std::vector<HostileCase> HostileCases(const Ground &ground)
{
    // A valid start, so that the cases built on it go wrong only in what follows.
    const std::string normalTop = VersionList("fault") + ground.Top("fault");
    // Expected whenever the branch that is used has its sections, even if their items are
    // incomplete, unknown or name missing files: such items do not spoil a row.
    const std::vector<StatusRow> allOk = VersionRows(kProduct, 1, AllPhases(1));
    const std::vector<StatusRow> noSections = VersionRows(kProduct, 1, AllPhases(0));
    std::vector<HostileCase> cases;

    // Everything else is proper, the target's item included, yet without a version_list no version
    // runs and no row appears.
    cases.push_back({"no version_list", Script("corvantis", ground.Top("fault") +
                                              Information("fault", Sections({{"special_files", kTargetItem}}))),
                     0, {}, false});
    cases.push_back({"no uninstall_information", Script("corvantis", normalTop), 1, noSections,
                     false});
    cases.push_back({"a branch without any section",
                     Script("corvantis", normalTop + Information("fault", "")), 1, noSections,
                     false});

    // Each item lacks one attribute its section requires; the target's item lacks its path.
    std::string missing =
        Section("exec_tools", "exec_tool",
                "<tool cmd_line=\"x\" wait=\"yes\"/><tool tool_name=\"ExecToolProbe.exe\" wait=\"no\"/>"
                "<tool tool_name=\"ExecToolProbe.exe\" cmd_line=\"x\"/>") +
        Section("kill_processes", "kill_process", "<process name=\"x.exe\"/>") +
        Section("special_files", "del_file",
                "<file name=\"target.dll\"/><file path=\"app_path\"/>") +
        Section("special_folders", "del_folder", "<folder path=\"app_path\"/><folder name=\"x\"/>") +
        Section("shortcuts", "del_shortcut", "<shortcut path=\"" + Escaped(ground.folder) + "\"/>") +
        Section("reg_keys", "del_regkey", "<key path=\"HKCU\\" + ground.valueKey + "\"/>") +
        Section("reg_values", "del_regvalue",
                "<value key_path=\"HKCU\\" + ground.valueKey + "\"/><value name=\"kept\"/>");
    cases.push_back({"every required attribute missing",
                     Script("corvantis", normalTop + Information("fault", missing)), 1, allOk,
                     false});

    std::string unknownCodes;
    // Whichever section is being read, its items include a proper name for the target, the
    // installation folder and the value key, so an unknown op code treated as some default removal
    // would show.
    for (const char *section : {"exec_tools", "kill_processes", "special_files", "special_folders",
                                "shortcuts", "reg_keys", "reg_values"})
        unknownCodes += Section(section, "del_everything",
                                std::string(kTargetItem) + "<folder name=\"\" path=\"app_path\"/>"
                                "<key name=\"HKCU\\" + ground.valueKey + "\"/>");
    cases.push_back({"unknown op codes in every section",
                     Script("corvantis", normalTop + Information("fault", unknownCodes)), 1, allOk,
                     false});

    // Near misses: app_folder and app-path resemble app_path, and special_file lacks only the last
    // letter of a real section name while its op code and item are proper.
    std::string unknownWords =
        Sections({{"special_files", "<file name=\"target.dll\" path=\"app_folder\"/>"
                                    "<file name=\"target.dll\" path=\"app-path\"/>"},
                  {"special_folders", "<folder name=\"\" path=\"everything\"/>"},
                  {"reg_values", "<value key_path=\"HKCU\\" + ground.valueKey +
                                     "\" name=\"\" rel_name=\"nowhere\"/>"}}) +
        Section("format_disk", "del_folder", "<folder name=\"\" path=\"app_path\"/>") +
        Section("special_file", "del_file", kTargetItem);
    cases.push_back({"unknown folder keywords and section names",
                     Script("corvantis", normalTop + Information("fault", unknownWords)), 1, allOk,
                     false});

    // Items 0 to 19999 name files that do not exist. The target comes as item 20001, so it goes
    // only if the run gets through the whole list without stopping at a missing file.
    std::string many;
    for (int index = 0; index < kHugeItemCount; ++index)
        many += "<file name=\"missing" + std::to_string(index) + ".dll\" path=\"app_path\"/>";
    cases.push_back({"a huge item count, the target last",
                     Script("corvantis", normalTop +
                            Information("fault", Sections({{"special_files", many + kTargetItem}}))),
                     1, allOk, true});

    // Sections({}) already supplies an empty special_files, which makes the one added here the
    // second. The first one counts.
    cases.push_back({"a section named twice, the target in the second",
                     Script("corvantis", normalTop +
                            Information("fault", Sections({}) +
                                        Section("special_files", "del_file", kTargetItem))),
                     1, allOk, false});
    // Written out by hand because Information() writes a single branch. The empty first branch
    // decides, hence the rows without sections, unlike the next case, whose first branch has them.
    cases.push_back({"a branch named twice, the target in the second",
                     Script("corvantis", normalTop +
                            "<uninstall_information><fault><" + OwnBranch() + "/><" + OwnBranch() +
                            ">" + Sections({{"special_files", kTargetItem}}) + "</" +
                            OwnBranch() + "></fault></uninstall_information>"),
                     1, noSections, false});
    cases.push_back({"uninstall_information twice, the target in the second",
                     Script("corvantis", normalTop + Information("fault", Sections({})) +
                            Information("fault", Sections({{"special_files", kTargetItem}}))),
                     1, allOk, false});
    // Only "fault" is run, and it has no information of its own, so its rows show no sections and
    // the proper item under "other" is never reached.
    cases.push_back({"version_list twice: the second's version is not run",
                     Script("corvantis", normalTop + VersionList("other") + ground.Top("other") +
                            Information("other", Sections({{"special_files", kTargetItem}}))),
                     1, noSections, false});

    // The same name stands at two levels here, so a lookup by name alone, without regard to depth,
    // could take the version element for the section.
    cases.push_back({"a version key that is also a section name",
                     Script("corvantis", VersionList("special_files") + ground.Top("special_files") +
                            Information("special_files",
                                        Sections({{"special_files", kTargetItem}}))),
                     1, allOk, true});
    // One fault element directly below the root serves as both the version's top and its
    // information, so it carries app_path and the branch together.
    cases.push_back({"the root is itself uninstall_information",
                     Script("uninstall_information",
                            VersionList("fault") + "<fault><app_path key=\"HKCU\\" +
                                ground.appPathKey + "\" name=\"InstallDir\"/><" + OwnBranch() +
                                ">" + Sections({{"special_files", kTargetItem}}) + "</" +
                                OwnBranch() + "></fault>"),
                     1, allOk, true});
    return cases;
}

TEST(HostileScripts, RunFinishesWithTheRowsOfTheStructureAndTouchesNothingElse)
{
    testsupport::ScratchFolder folder("fault hostile");
    ScratchKey appPath(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultHostile"));
    appPath.SetString("InstallDir", folder.Path());
    Ground ground{folder.Path(), appPath.SubKey(), appPath.SubKey() + "\\Values"};

    for (const HostileCase &test : HostileCases(ground)) {
        SCOPED_TRACE(test.what);
        // Written anew for each case, since some cases remove it and the next one needs it back.
        testsupport::WriteFile(ground.target(), "target");
        ASSERT_TRUE(Exists(ground.target()));
        CDecoys decoys;
        decoys.File(folder / "decoy.dll");
        // Starts with the target's full name, so a match by prefix would damage it.
        decoys.File(folder / "target.dll.bak");
        decoys.Folder(folder / "tree");
        decoys.File(folder / "tree\\inner.dll");
        decoys.Value(ground.valueKey, "kept");
        // The key's unnamed value: it would be lost if a value item without a name were treated as
        // one with an empty name.
        decoys.Value(ground.valueKey, "");
        decoys.Value(ground.valueKey + "\\Below", "kept");

        CRecordingEngine run;
        // A failed load ends the whole test and leaves the later cases unrun, while the EXPECT
        // checks below let the loop go on.
        ASSERT_EQ(1, run.Load(test.xml)) << run.engine.GetErrorText();
        EXPECT_EQ(test.runResult, run.RunAndUnload());
        EXPECT_EQ(test.rows, run.rows);
        EXPECT_EQ(!test.targetGoes, Exists(ground.target()));
        // The folder must outlive even the cases where the target goes, and the items that give an
        // empty name or none with app_path.
        EXPECT_TRUE(Exists(folder.Path()));
        EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
        // Nothing holds the target open, so it has to go at once and not be left for a restart.
        EXPECT_EQ(0, run.engine.restartNeeded);
    }
}

}  // namespace
