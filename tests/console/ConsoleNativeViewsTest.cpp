// The delivered console in a 64-bit prefix, on twins of one name in both views: keys and values
// in the 64-bit and the 32-bit registry, a file in System32 and in SysWOW64, an installation
// folder in Program Files and in Program Files (x86). A script with view="64" and the 64-bit
// keywords removes exactly the native twins; the same script without them exactly the 32-bit
// ones; decoys beside each survive both. The preview names the view of every registry item. A
// 32-bit file in use waits for the restart under the name the native system gives it.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "OwnedHandles.h"
#include "RestartQueue.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

std::string HostPrefixPath(const std::string &below)
{
    const char *prefix = getenv("WINEPREFIX");
    std::string path = std::string("Z:") + (prefix != nullptr ? prefix : "") + "/drive_c/" + below;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool PrefixIs64Bit()
{
    return Exists(HostPrefixPath("windows/syswow64"));
}

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

void SetValue(const std::string &key, const char *name, const std::string &data, REGSAM view)
{
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS | view, nullptr, &handle, nullptr));
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(handle);
}

std::string Lowered(std::string text)
{
    if (!text.empty())
        CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The log's line that tells under which name a path went to the restart queue, without the
// time and thread it starts with.
std::string QueueNameLine(const std::string &log, const std::string &name)
{
    for (const std::string &line : testsupport::SplitLines(testsupport::ReadFile(log)))
        if (Holds(line, name) && Holds(line, "queued for the restart as")) {
            size_t text = line.find("] ");
            return text == std::string::npos ? line : line.substr(text + 2);
        }
    return std::string();
}

bool ValueExists(const std::string &key, const char *name, REGSAM view)
{
    return testsupport::ValueExists(HKEY_LOCAL_MACHINE, key, name, view);
}

bool KeyExists(const std::string &key, REGSAM view)
{
    return testsupport::KeyExists(HKEY_LOCAL_MACHINE, key, view);
}

// One view of a product with its decoys: what the script names and what it must leave.
struct ViewSide {
    REGSAM view;
    std::string systemFolder;  // host path
    std::string programFiles;  // host path
};

// The twins and decoys of one test, in both views; all of it removed at the end.
class CTwinInstallation {
public:
    CTwinInstallation()
        : name_(UniqueName("Acme64")),
          native_{KEY_WOW64_64KEY, HostPrefixPath("windows/system32"),
                  HostPrefixPath("Program Files")},
          thirtyTwoBit_{KEY_WOW64_32KEY, HostPrefixPath("windows/syswow64"),
                        HostPrefixPath("Program Files (x86)")}
    {
        for (const ViewSide *side : {&native_, &thirtyTwoBit_}) {
            std::string folder = side->programFiles + "\\" + name_;
            testsupport::MakeFolder(folder);
            WriteFile(folder + "\\data.txt", "x");
            testsupport::MakeFolder(side->programFiles + "\\" + name_ + "Decoy");
            WriteFile(side->systemFolder + "\\" + name_ + ".dll", "x");
            WriteFile(side->systemFolder + "\\" + name_ + "Decoy.dll", "x");
            // The installation folder as the view's installer registered it, in Windows form.
            std::string windowsFolder =
                (side == &native_ ? std::string("C:\\Program Files\\")
                                  : std::string("C:\\Program Files (x86)\\")) + name_;
            SetValue(Key(), "InstallDir", windowsFolder, side->view);
            SetValue(Key() + "\\Parts\\Deep", "x", "x", side->view);
            SetValue(DecoyKey(), "x", "x", side->view);
            SetValue(SharedKey(), "Acme", "x", side->view);
            SetValue(SharedKey(), "Other", "x", side->view);
        }
    }
    ~CTwinInstallation()
    {
        for (const ViewSide *side : {&native_, &thirtyTwoBit_}) {
            testsupport::RemoveTree(side->programFiles + "\\" + name_);
            testsupport::RemoveTree(side->programFiles + "\\" + name_ + "Decoy");
            DeleteFileA((side->systemFolder + "\\" + name_ + ".dll").c_str());
            DeleteFileA((side->systemFolder + "\\" + name_ + "Decoy.dll").c_str());
        }
        // Both views' trees, through the tool's other side of the registry: reg.exe knows both.
        for (const char *view : {"/reg:64", "/reg:32"}) {
            std::string command = std::string("reg delete \"HKLM\\SOFTWARE\\") + Base() +
                                  "\" /f " + view;
            PROCESS_INFORMATION process = {};
            if (testsupport::StartProcess(command, process, CREATE_NO_WINDOW)) {
                WaitForSingleObject(process.hProcess, 30000);
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
            }
        }
    }
    CTwinInstallation(const CTwinInstallation &) = delete;
    CTwinInstallation &operator=(const CTwinInstallation &) = delete;

    std::string Base() const { return name_ + "Base"; }
    std::string Key() const { return "SOFTWARE\\" + Base() + "\\Acme"; }
    std::string DecoyKey() const { return "SOFTWARE\\" + Base() + "\\AcmeDecoy"; }
    std::string SharedKey() const { return "SOFTWARE\\" + Base() + "\\Shared"; }

    // A script that names the product in the 64-bit view, or the same script without it.
    std::string Script(bool native) const
    {
        using testsupport::Element;
        using testsupport::Section;
        std::vector<testsupport::XmlAttribute> view;
        if (native)
            view.push_back({"view", "64"});
        auto with = [&view](std::vector<testsupport::XmlAttribute> attributes) {
            attributes.insert(attributes.end(), view.begin(), view.end());
            return attributes;
        };
        std::string system = native ? "windows_system64" : "windows_system";
        std::string sections =
            Section("special_files", "del_file",
                    Element("f", {{"name", name_ + ".dll"}, {"path", system}})) +
            Section("special_folders", "del_folder",
                    Element("f", {{"name", ""}, {"path", "app_path"}})) +
            Section("reg_keys", "del_regkey", Element("k", with({{"name", "HKLM\\" + Key()}}))) +
            Section("reg_values", "del_regvalue",
                    Element("v", with({{"key_path", "HKLM\\" + SharedKey()}, {"name", "Acme"}})));
        std::string folder =
            Element("app_path", with({{"key", "HKLM\\" + Key()}, {"name", "InstallDir"}}));
        return testsupport::OneVersionScript(sections, folder, "win_nt", "version1", "Acme");
    }

    // The product's twin in one view is gone or whole; its decoys there are whole either way.
    void ExpectSide(bool native, bool gone) const
    {
        const ViewSide &side = native ? native_ : thirtyTwoBit_;
        const char *which = native ? "native" : "32-bit";
        EXPECT_EQ(!gone, Exists(side.programFiles + "\\" + name_ + "\\data.txt")) << which;
        EXPECT_EQ(!gone, Exists(side.systemFolder + "\\" + name_ + ".dll")) << which;
        EXPECT_EQ(!gone, KeyExists(Key() + "\\Parts\\Deep", side.view)) << which;
        EXPECT_EQ(!gone, KeyExists(Key(), side.view)) << which;
        EXPECT_EQ(!gone, ValueExists(SharedKey(), "Acme", side.view)) << which;
        EXPECT_TRUE(Exists(side.programFiles + "\\" + name_ + "Decoy")) << which;
        EXPECT_TRUE(Exists(side.systemFolder + "\\" + name_ + "Decoy.dll")) << which;
        EXPECT_TRUE(KeyExists(DecoyKey(), side.view)) << which;
        EXPECT_TRUE(ValueExists(SharedKey(), "Other", side.view)) << which;
    }

    const std::string &Name() const { return name_; }

private:
    std::string name_;
    ViewSide native_;
    ViewSide thirtyTwoBit_;
};

}  // namespace

class NativeViewsEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(NativeViewsEndToEnd, ARunRemovesExactlyTheTwinsOfItsView)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "needs a 64-bit prefix";
    bool native = GetParam();
    CTwinInstallation installation;
    ScratchFolder folder("console-views");
    std::string script = folder / "config.xml";
    WriteFile(script, installation.Script(native));

    ConsoleResult preview = RunConsole({"preview", script});
    EXPECT_EQ(0u, preview.exitCode) << preview.err;
    const char *view = native ? " (64-bit view)" : " (32-bit view)";
    const std::string keyLine = "\tremoved: key HKLM\\" + installation.Key() + view + "\n";
    const std::string valueLine =
        "\tremoved: value \"Acme\" of HKLM\\" + installation.SharedKey() + view + "\n";
    EXPECT_TRUE(Holds(preview.out, keyLine)) << preview.out;
    EXPECT_TRUE(Holds(preview.out, valueLine)) << preview.out;
    installation.ExpectSide(true, false);
    installation.ExpectSide(false, false);

    ConsoleResult run = RunConsole({"run", script});
    EXPECT_EQ(0u, run.exitCode) << run.out << run.err;
    // The installation folder came from the registry of the item's view.
    EXPECT_TRUE(Holds(run.out, "Ok\tLook for the instalation path\n")) << run.out;
    EXPECT_TRUE(Holds(run.out, keyLine)) << run.out;
    EXPECT_TRUE(Holds(run.out, valueLine)) << run.out;
    installation.ExpectSide(true, native);
    installation.ExpectSide(false, !native);
}

INSTANTIATE_TEST_SUITE_P(Views, NativeViewsEndToEnd, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &testInfo) {
                             return std::string(testInfo.param ? "View64" : "View32");
                         });

// cvhook9.dll of a 32-bit product, in use in what the console sees as System32, beside a 64-bit
// file of the same name in the native System32, which is another product's.
class ThirtyTwoBitFileInUse : public ::testing::Test {
protected:
    ThirtyTwoBitFileInUse()
        : name_(UniqueName("cvhook") + ".dll"),
          thirtyTwoBit_(HostPrefixPath("windows/syswow64/" + name_)),
          native_(HostPrefixPath("windows/system32/" + name_)),
          folder_("console-restart-views"),
          script_(folder_ / "config.xml"),
          queuedAs_(Lowered(std::string(getenv("SystemRoot")) + "\\syswow64\\" + name_))
    {
        WriteFile(thirtyTwoBit_, "32-bit");
        WriteFile(native_, "the native twin");
        std::string item =
            testsupport::Element("f", {{"name", name_}, {"path", "windows_system"}});
        WriteFile(script_, testsupport::OneVersionScript(
                               testsupport::Section("special_files", "del_file", item), "",
                               "win_nt", "version1", "Acme"));
    }
    ~ThirtyTwoBitFileInUse() override
    {
        DeleteFileA(thirtyTwoBit_.c_str());
        DeleteFileA(native_.c_str());
    }
    void SetUp() override
    {
        if (!PrefixIs64Bit())
            GTEST_SKIP() << "needs a 64-bit prefix";
    }

    // The item's line names the file as the script does, in the preview as in the run.
    bool WaitsForTheRestart(const ConsoleResult &result) const
    {
        for (const std::string &line : result.OutLines())
            if (line.compare(0, 18, "\tat restart: file ") == 0 &&
                Holds(line, "\\" + name_ + " (in use, error 32)"))
                return Holds(Lowered(line), "\\system32\\");
        return false;
    }

    bool QueuedUnderItsSysWow64Name() const
    {
        for (const std::string &entry : restartqueue::PendingDeletes())
            if (Lowered(entry) == queuedAs_)
                return true;
        return false;
    }

    std::string name_;
    std::string thirtyTwoBit_;  // host paths
    std::string native_;
    ScratchFolder folder_;
    std::string script_;
    std::string queuedAs_;      // the restart entry the run must make, in lower case
};

// The restart removes the file the run could not, and leaves the twin.
TEST_F(ThirtyTwoBitFileInUse, GoesAtTheRestartAndItsNativeTwinStays)
{
    std::string previewLog = folder_ / "preview.log";
    std::string runLog = folder_ / "run.log";
    ConsoleResult preview;
    ConsoleResult run;
    {
        restartqueue::CHeldOpen held(thirtyTwoBit_);
        ASSERT_TRUE(held.IsHeld());
        preview = RunConsole({"preview", script_, "--log", previewLog});
        run = RunConsole({"run", script_, "--log", runLog});
    }
    EXPECT_EQ(3010u, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(WaitsForTheRestart(preview)) << preview.out;
    EXPECT_TRUE(WaitsForTheRestart(run)) << run.out;
    std::string recorded = QueueNameLine(previewLog, name_);
    EXPECT_TRUE(Holds(Lowered(recorded), queuedAs_)) << testsupport::ReadFile(previewLog);
    EXPECT_EQ(recorded, QueueNameLine(runLog, name_));
    EXPECT_TRUE(QueuedUnderItsSysWow64Name()) << queuedAs_;

    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(thirtyTwoBit_));
    EXPECT_EQ("the native twin", testsupport::ReadFile(native_));
}

// Restored before the restart: restore finds the run's entry under the name the run queued it
// under and takes it out, and both files come through the restart as they were.
TEST_F(ThirtyTwoBitFileInUse, RestoredBeforeTheRestartStaysWithItsTwin)
{
    std::string backup = folder_ / "backup";
    ConsoleResult run;
    {
        // Held as a program that has loaded it holds it: the backup may read it.
        COwnedHandle reader(CreateFileA(thirtyTwoBit_.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader.Valid());
        run = RunConsole({"run", script_, "--backup", backup});
    }
    EXPECT_EQ(3010u, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(WaitsForTheRestart(run)) << run.out;
    ASSERT_TRUE(QueuedUnderItsSysWow64Name()) << queuedAs_;

    ConsoleResult restore = RunConsole({"restore", backup});
    EXPECT_EQ(0u, restore.exitCode) << restore.out << restore.err;
    EXPECT_TRUE(Holds(Lowered(restore.out), "unqueued\t" + queuedAs_ + ": ")) << restore.out;
    EXPECT_FALSE(QueuedUnderItsSysWow64Name());

    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_EQ("32-bit", testsupport::ReadFile(thirtyTwoBit_));
    EXPECT_EQ("the native twin", testsupport::ReadFile(native_));
}
