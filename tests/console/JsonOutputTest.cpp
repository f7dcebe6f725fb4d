// check, preview and run with --json over a script whose names hold quotes, backslashes, tabs,
// line breaks and letters of code page 1252. The documents are left for json-documents.py,
// which parses them with the host's own JSON parser and finds every name in them unchanged.
#include <gtest/gtest.h>

#include <string>

#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::Element;
using testsupport::Exists;
using testsupport::Section;
using testsupport::WriteFile;

// Each name as the system holds it (code page 1252) and as the UTF-8 script writes it; the
// parser's side has them as characters.
const char kFile[] = "Caf\xe9 \xfc \x80.txt";
const char kFileInScript[] = "Caf\xc3\xa9 \xc3\xbc \xe2\x82\xac.txt";
const char kFolder[] = "Skript \xfc";
const char kFolderInScript[] = "Skript \xc3\xbc";
const char kValue[] = "Tray \"7\" \\ \xe9\tend";
const char kValueInScript[] = "Tray \"7\" \\ \xc3\xa9\tend";
const char kAbsentInScript[] = "absent \"quoted\"\t\r\n.txt";
const char kKeywordInScript[] = "f\xc3\xbcnf\"";
const char kDisplayNameInScript[] = "Produkt \"Q\" f\xc3\xbcr\tCaf\xc3\xa9";

// Where the documents go: the folder the test's environment names, in its Windows form.
std::string DocumentFolder()
{
    char folder[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA("JSON_DOCUMENTS", folder, MAX_PATH);
    std::string path = length > 0 && length < MAX_PATH ? std::string("Z:") + folder : "";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(JsonOutput, CheckPreviewAndRunWriteTheirDocumentsWhateverTheNamesHold)
{
    ASSERT_EQ(GetACP(), 1252u) << "the names are written in code page 1252";
    std::string documents = DocumentFolder();
    ASSERT_FALSE(documents.empty()) << "JSON_DOCUMENTS is not set";
    testsupport::MakeFolder(documents);
    for (const char *name : {"check.json", "preview.json", "run.json"})
        DeleteFileA((documents + "\\" + name).c_str());

    testsupport::ScratchFolder scratch("json");
    std::string folder = scratch / kFolder;
    testsupport::MakeFolder(folder);
    std::string file = folder + "\\" + kFile;
    WriteFile(file, "x");
    ASSERT_TRUE(Exists(file)) << "the host's locale cannot hold this name";
    std::string keyName = "Software\\" + testsupport::UniqueName("JsonTest");
    testsupport::ScratchKey key(HKEY_CURRENT_USER, keyName);
    key.SetString(kValue, "tray.exe");
    ASSERT_TRUE(key.HasValue(kValue));

    std::string folderInScript = scratch / kFolderInScript;
    std::string sections =
        Section("special_files", "del_file",
                Element("f", {{"name", folderInScript + "\\" + kFileInScript}, {"path", ""}}) +
                    Element("f", {{"name", folderInScript + "\\" + kAbsentInScript},
                                  {"path", ""}}) +
                    Element("f", {{"name", "x.dll"}, {"path", kKeywordInScript}})) +
        Section("reg_values", "del_regvalue",
                Element("v", {{"key_path", "HKCU\\" + keyName}, {"name", kValueInScript}}));
    std::string script = folder + "\\config.xml";
    WriteFile(script, testsupport::OneVersionScript(sections, "", testsupport::OwnBranch(),
                                                    "version1", kDisplayNameInScript));

    const struct {
        const char *command;
        DWORD exitCode;
    } commands[] = {{"check", 1}, {"preview", 0}, {"run", 0}};
    for (const auto &command : commands) {
        SCOPED_TRACE(command.command);
        ConsoleResult result = RunConsole({command.command, script, "--json"});
        EXPECT_EQ(result.exitCode, command.exitCode) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        // Nothing outside ASCII, whatever the names hold.
        for (char c : result.out)
            ASSERT_TRUE(c > 0 && c < 0x7f) << result.out;
        WriteFile(documents + "\\" + command.command + ".json", result.out);
        if (std::string(command.command) == "preview") {
            EXPECT_TRUE(Exists(file));
            EXPECT_TRUE(key.HasValue(kValue));
        }
    }
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(key.HasValue(kValue));
}

}  // namespace
