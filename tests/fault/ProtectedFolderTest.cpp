// An installation folder that falls back to Program Files itself (or above it), and items
// that remove app_path: Program Files and the drive survive, while a folder below Program
// Files that the same script names goes as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSupport.h"
#include "GuardedCalls.h"

using enginetest::CRecordingEngine;
using testsupport::ProgramFilesFolder;
using enginetest::VersionRows;
using faulttest::CDecoys;
using testsupport::Element;
using testsupport::OneVersionScript;
using testsupport::Sections;
using testsupport::Exists;
using testsupport::UniqueName;

namespace {

// The refusals of a folder, and of an installation folder for the items below it.
int Refusals(const testsupport::TraceCapture &trace)
{
    int refusals = 0;
    for (const std::string &line : trace.Lines())
        refusals += line.compare(0, 19, "Refusing to remove ") == 0 ||
                            line.compare(0, 37, "Refusing to use the installation fold") == 0
                        ? 1
                        : 0;
    return refusals;
}

// The guard these tests lean on counts a sibling whose name starts with the allowed folder's as
// outside it: only whole components are inside.
TEST(GuardedCalls, OnlyTheFolderAndWhatLiesBelowItByWholeComponentsAreInside)
{
    const struct {
        const char *path;
        const char *folder;
        bool inside;
    } kCases[] = {
        {"C:\\Program Files\\Fault Below", "C:\\Program Files\\Fault Below", true},
        {"C:\\Program Files\\Fault Below\\", "C:\\Program Files\\Fault Below", true},
        {"c:\\program files\\fault below\\inner\\x.dll", "C:\\Program Files\\Fault Below\\", true},
        {"C:\\Program Files\\Fault Below 2\\x.dll", "C:\\Program Files\\Fault Below", false},
        {"C:\\Program Files\\Fault Belowx", "C:\\Program Files\\Fault Below", false},
        {"C:\\Program Files", "C:\\Program Files\\Fault Below", false},
        {"C:\\", "C:\\Program Files\\Fault Below", false},
        {"C:\\Program Files\\Fault Below", "", false},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.inside, testsupport::IsAtOrBelow(c.path, c.folder))
            << c.path << " in " << c.folder;
}

// Install folder names that put the fallback at Program Files or above it.
const char *const kFallbackNames[] = {"", ".", "Sub\\..", "..\\Program Files", ".."};

TEST(ProtectedFolder, AnAppPathAtProgramFilesOrAboveIsNeverRemoved)
{
    const std::string programFiles = ProgramFilesFolder();
    ASSERT_FALSE(programFiles.empty());
    ASSERT_EQ("Program Files", programFiles.substr(programFiles.rfind('\\') + 1));
    const std::string below = UniqueName("Fault Below");
    CDecoys decoys;
    decoys.File(programFiles + "\\" + UniqueName("fault sentinel") + ".txt");
    decoys.Folder(programFiles + "\\Common Files");
    decoys.File(programFiles.substr(0, 3) + UniqueName("fault root sentinel") + ".txt");

    for (const char *fallbackName : kFallbackNames) {
        SCOPED_TRACE(std::string("install_folder \"") + fallbackName + "\"");
        const std::string belowFolder = programFiles + "\\" + below;
        faulttest::MakeFolders(belowFolder + "\\inner");
        testsupport::WriteFile(belowFolder + "\\inner\\x.dll", "target");
        ASSERT_TRUE(Exists(belowFolder + "\\inner\\x.dll"));

        // The registry names no folder (the key is missing), so the script's name is used.
        std::string top =
            Element("app_path", {{"key", "HKCU\\Software\\" + UniqueName("FaultMissing")},
                                 {"name", "InstallDir"}}) +
            Element("install_folder", {{"name", fallbackName}});
        std::string folders = "<folder name=\"\" path=\"app_path\"/><folder name=\".\" path=\"app_path\"/>" +
                              Element("folder", {{"name", below}, {"path", "program_files"}});
        std::string files = "<file name=\"\" path=\"app_path\"/>";
        CRecordingEngine run;
        // Should the protection ever fail, the guard keeps the prefix whole.
        testsupport::GuardFileChanges(run.engine.operations.systemCalls, belowFolder);
        testsupport::TraceCapture trace;
        ASSERT_EQ(1, run.Load(OneVersionScript(
                         Sections({{"special_files", files}, {"special_folders", folders}}), top)));
        ASSERT_EQ(1, run.RunAndUnload());

        EXPECT_EQ(VersionRows("Fault product", 0, enginetest::AllPhases(1)), run.rows);
        EXPECT_EQ(0, testsupport::ChangesOutside());
        EXPECT_FALSE(Exists(belowFolder));
        EXPECT_TRUE(Exists(programFiles));
        EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
        // Each of the three app_path items, the file item too: nothing below such a folder
        // belongs to the product alone.
        EXPECT_EQ(3, Refusals(trace));
        testsupport::RemoveTree(belowFolder);
    }
}

// When the system cannot say where Program Files is, the installation falls back to the usual
// folder, which must be just as safe from an item that removes app_path.
TEST(ProtectedFolder, TheUsualProgramFilesIsNeverRemovedWhenTheSystemCannotTellIt)
{
    const std::string programFiles = ProgramFilesFolder();
    ASSERT_TRUE(Exists("c:\\program files"));
    CDecoys decoys;
    decoys.File("c:\\program files\\" + UniqueName("fault sentinel") + ".txt");
    decoys.File(programFiles + "\\" + UniqueName("fault sentinel") + ".txt");

    // An empty key in place of HKEY_LOCAL_MACHINE, for this process alone.
    testsupport::ScratchKey empty(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultNoMachine"));
    ASSERT_TRUE(empty.StandIn(HKEY_LOCAL_MACHINE));
    ASSERT_EQ("", ProgramFilesFolder());
    std::string top = Element("install_folder", {{"name", ""}});
    std::string folders = "<folder name=\"\" path=\"app_path\"/>";
    CRecordingEngine run;
    testsupport::GuardFileChanges(run.engine.operations.systemCalls, "");
    testsupport::TraceCapture trace;
    ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"special_folders", folders}}), top)));
    ASSERT_EQ(1, run.RunAndUnload());

    EXPECT_EQ("c:\\program files\\", run.engine.operations.appPath);
    EXPECT_EQ(0, testsupport::ChangesOutside());
    EXPECT_EQ(1, Refusals(trace));
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

}  // namespace
