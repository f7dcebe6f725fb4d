// An installation folder that falls back to Program Files itself (or above it), and items
// that remove app_path: Program Files and the drive survive, while a folder below Program
// Files that the same script names goes as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSupport.h"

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

// Should the protection ever fail, these keep the prefix whole: a change is carried out only
// inside the folder the test made for it, and any other is refused and counted.
std::string allowedFolder;
int changesOutside = 0;

bool Allowed(LPCSTR path)
{
    std::string text = path != nullptr ? path : "";
    bool inside = !allowedFolder.empty() && text.size() >= allowedFolder.size() &&
                  lstrcmpiA(text.substr(0, allowedFolder.size()).c_str(), allowedFolder.c_str()) == 0;
    if (!inside)
        ++changesOutside;
    return inside;
}

BOOL WINAPI GuardedDeleteFile(LPCSTR path)
{
    return Allowed(path) ? DeleteFileA(path) : FALSE;
}

BOOL WINAPI GuardedRemoveDirectory(LPCSTR path)
{
    return Allowed(path) ? RemoveDirectoryA(path) : FALSE;
}

BOOL WINAPI GuardedSetFileAttributes(LPCSTR path, DWORD attributes)
{
    return Allowed(path) ? SetFileAttributesA(path, attributes) : FALSE;
}

BOOL WINAPI GuardedMoveFileEx(LPCSTR from, LPCSTR, DWORD)
{
    Allowed(from);
    return FALSE;
}

DWORD GuardedWininitDelete(const char *path)
{
    Allowed(path);
    return ERROR_ACCESS_DENIED;
}

void GuardChanges(CUninstallOperations &operations)
{
    operations.systemCalls.deleteFile = GuardedDeleteFile;
    operations.systemCalls.removeDirectory = GuardedRemoveDirectory;
    operations.systemCalls.setFileAttributes = GuardedSetFileAttributes;
    operations.systemCalls.moveFileEx = GuardedMoveFileEx;
    operations.systemCalls.addWininitDelete = GuardedWininitDelete;
}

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
        allowedFolder = belowFolder;
        changesOutside = 0;

        // The registry names no folder (the key is missing), so the script's name is used.
        std::string top =
            Element("app_path", {{"key", "HKCU\\Software\\" + UniqueName("FaultMissing")},
                                 {"name", "InstallDir"}}) +
            Element("install_folder", {{"name", fallbackName}});
        std::string folders = "<folder name=\"\" path=\"app_path\"/><folder name=\".\" path=\"app_path\"/>" +
                              Element("folder", {{"name", below}, {"path", "program_files"}});
        std::string files = "<file name=\"\" path=\"app_path\"/>";
        CRecordingEngine run;
        GuardChanges(run.engine.operations);
        testsupport::TraceCapture trace;
        ASSERT_EQ(1, run.Load(OneVersionScript(
                         Sections({{"special_files", files}, {"special_folders", folders}}), top)));
        ASSERT_EQ(1, run.RunAndUnload());

        EXPECT_EQ(VersionRows("Fault product", 0, enginetest::AllPhases(1)), run.rows);
        EXPECT_EQ(0, changesOutside);
        EXPECT_FALSE(Exists(belowFolder));
        EXPECT_TRUE(Exists(programFiles));
        EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
        // Each of the three app_path items, the file item too: nothing below such a folder
        // belongs to the product alone.
        EXPECT_EQ(3, Refusals(trace));
        testsupport::RemoveTree(belowFolder);
    }
    allowedFolder.clear();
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
    allowedFolder.clear();
    changesOutside = 0;

    // An empty key in place of HKEY_LOCAL_MACHINE, for this process alone.
    testsupport::ScratchKey empty(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultNoMachine"));
    ASSERT_TRUE(empty.StandIn(HKEY_LOCAL_MACHINE));
    ASSERT_EQ("", ProgramFilesFolder());
    std::string top = Element("install_folder", {{"name", ""}});
    std::string folders = "<folder name=\"\" path=\"app_path\"/>";
    CRecordingEngine run;
    GuardChanges(run.engine.operations);
    testsupport::TraceCapture trace;
    ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"special_folders", folders}}), top)));
    ASSERT_EQ(1, run.RunAndUnload());

    EXPECT_EQ("c:\\program files\\", run.engine.operations.appPath);
    EXPECT_EQ(0, changesOutside);
    EXPECT_EQ(1, Refusals(trace));
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

}  // namespace
