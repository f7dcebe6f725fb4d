// deploy/'s uninstall.cmd run by cmd.exe as a deployment engine or a startup script runs it:
// it stages the tool, removes the product once and keeps the JSON result, and a second start
// finds nothing to do.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

std::string Delivered(const char *name)
{
    const char *folder = getenv("UNINSTALL_DELIVERED_BIN_DIR");
    std::string path = std::string("Z:") + (folder != nullptr ? folder : "") + "\\" + name;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return name;
}

DWORD RunScript(const std::string &script)
{
    PROCESS_INFORMATION process = {};
    if (!testsupport::StartProcess("cmd.exe /c \"" + script + "\"", process))
        return 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0xFFFFFFFE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

TEST(StartupScript, RemovesTheProductOnceAndKeepsItsResult)
{
    ScratchFolder share("deploy-share");
    ScratchFolder home("deploy-home");
    std::string product = share / "product.dll";
    WriteFile(product, "x");
    ASSERT_TRUE(CopyFileA(Delivered("UninstallConsole.exe").c_str(),
                          (share / "UninstallConsole.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((testsupport::SourceFolder() + "\\deploy\\windows\\uninstall.cmd").c_str(),
                          (share / "uninstall.cmd").c_str(), FALSE));
    WriteFile(share / "config.xml",
              testsupport::OneVersionScript(
                  testsupport::Section("special_files", "del_file", testsupport::FileItem(product)),
                  std::string(), testsupport::OwnBranch(), "version1", "Product v.1"));
    SetEnvironmentVariableA("UNINSTALL_HOME", home.Path().c_str());
    std::string result = home / (ComputerName() + ".json");
    std::string log = home / (ComputerName() + ".log");

    DWORD first = RunScript(share / "uninstall.cmd");
    EXPECT_EQ(first, 0u);
    EXPECT_FALSE(Exists(product));
    EXPECT_TRUE(Exists(home / "UninstallConsole.exe"));
    EXPECT_TRUE(Exists(home / "config.xml"));
    std::string document = ReadFile(result);
    EXPECT_TRUE(Holds(document, "\"command\": \"run\"")) << document;
    EXPECT_TRUE(Holds(document, "\"exitCode\": 0")) << document;
    EXPECT_TRUE(Holds(ReadFile(log), "Exit code 0: done")) << ReadFile(log);

    // Started again (the next startup): detect finds nothing, so no run and no new result.
    ASSERT_TRUE(DeleteFileA(result.c_str()));
    DWORD second = RunScript(share / "uninstall.cmd");
    EXPECT_EQ(second, 0u);
    EXPECT_FALSE(Exists(result));

    // A script the tool cannot use fails the deployment instead of passing for absent.
    WriteFile(share / "config.xml", "<not a script");
    EXPECT_EQ(RunScript(share / "uninstall.cmd"), 1u);
    SetEnvironmentVariableA("UNINSTALL_HOME", nullptr);
}

}  // namespace
