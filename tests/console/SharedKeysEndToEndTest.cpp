// The delivered console on a product's values in keys Windows Installer shares, each item with
// key_if_empty="yes": the preview foretells each key the run removes or keeps, the run with a
// backup removes the keys only the product's value held, a second run changes nothing, and
// restore makes each removed key again with its value.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::Element;
using testsupport::KeyExists;
using testsupport::ScratchFolder;
using testsupport::ScratchKey;
using testsupport::ValueExists;

namespace {

const char kProduct[] = "2A6C1E04D7B512E4C9A3F04D2B8E7A11";
const char kOther[] = "5D1E7A3C9B2F4E6A8C0D2E4F6A8B0C1D";

std::string UniquePacked(unsigned serial)
{
    char text[33];
    snprintf(text, sizeof text, "%08lX%08lX%08X0C0FFEE1", GetCurrentProcessId(), GetTickCount(),
             serial);
    return text;
}

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> ManifestItems(const std::string &backup)
{
    std::vector<std::string> items;
    for (const std::string &line :
         testsupport::SplitLines(testsupport::ReadFile(backup + "\\manifest.txt")))
        if (!line.empty() && line[0] >= '1' && line[0] <= '9')
            items.push_back(line);
    return items;
}

// A shared key of the case, made below the topmost of its keys that was missing.
struct SharedKey {
    std::string subKey;
    REGSAM view;
    bool withOther;
    std::unique_ptr<ScratchKey> made;

    void Make()
    {
        made = testsupport::ScratchKeyFromMissing(HKEY_LOCAL_MACHINE, subKey, view);
        Set(kProduct, "C:\\Program Files\\Corvantis\\Corvantis.exe");
        if (withOther)
            Set(kOther, "C:\\Program Files\\Other\\Other.exe");
    }
    void Set(const std::string &name, const std::string &text) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0,
                                               KEY_SET_VALUE | view, &key));
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
    bool Exists() const { return KeyExists(HKEY_LOCAL_MACHINE, subKey, view); }
    bool HasValue(const char *name) const
    {
        return ValueExists(HKEY_LOCAL_MACHINE, subKey, name, view);
    }
};

TEST(SharedKeys, APreviewRunBackupAndRestoreTakeEachKeyWithItsLastValueAndBringItBack)
{
    const REGSAM native = backuptest::SeesTwoViews() ? KEY_WOW64_64KEY : 0;
    const std::string upgradeCodes = "SOFTWARE\\Classes\\Installer\\UpgradeCodes\\";
    const std::string components =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\"
        "Components\\";
    SharedKey alone = {upgradeCodes + UniquePacked(1), 0, false, nullptr};
    SharedKey native64 = {components + UniquePacked(2), native, false, nullptr};
    SharedKey shared = {upgradeCodes + UniquePacked(3), 0, true, nullptr};
    for (SharedKey *key : {&alone, &native64, &shared})
        key->Make();
    ScratchFolder root("shared-keys");
    auto item = [](const SharedKey &key, const char *view) {
        return Element("v", {{"key_path", "HKLM\\" + key.subKey},
                             {"name", kProduct},
                             {"view", view},
                             {"key_if_empty", "yes"}});
    };
    testsupport::WriteFile(root / "config.xml",
                           testsupport::OneVersionScript(testsupport::Section(
                               "reg_values", "del_regvalue",
                               item(alone, "32") + item(native64, "64") + item(shared, "32"))));

    // What the preview says the run does, the run does, and each key has a line of its own.
    std::vector<std::string> said;
    for (const SharedKey *key : {&alone, &native64})
        said.push_back("removed: key HKLM\\" + key->subKey);
    said.push_back("kept: key HKLM\\" + shared.subKey);
    ConsoleResult preview = RunConsole({"preview", root / "config.xml"});
    ASSERT_EQ(0u, preview.exitCode) << preview.out << preview.err;
    for (const std::string &line : said)
        EXPECT_TRUE(Holds(preview.out, line)) << line << "\nin\n" << preview.out;
    EXPECT_TRUE(Holds(preview.out, "(not empty: it holds 0 subkeys and 1 value)")) << preview.out;
    EXPECT_TRUE(alone.HasValue(kProduct));
    // Each value is saved by its own item, before its key goes empty: the backup the preview
    // foretells holds it once, as the run's does.
    std::string content = backuptest::ForetoldBackup(preview.out);
    EXPECT_EQ("0 files (0 bytes), 2 keys and 3 values", content) << preview.out;

    std::string backup = root / "backup";
    ConsoleResult run = RunConsole({"run", root / "config.xml", "--backup", backup});
    ASSERT_EQ(0u, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup + ": " + content + ", ")) << run.out;
    for (const std::string &line : said)
        EXPECT_TRUE(Holds(run.out, line)) << line << "\nin\n" << run.out;
    EXPECT_FALSE(alone.Exists());
    EXPECT_FALSE(native64.Exists());
    EXPECT_FALSE(shared.HasValue(kProduct));
    EXPECT_TRUE(shared.HasValue(kOther));
    std::vector<std::string> items = ManifestItems(backup);
    ASSERT_EQ(6u, items.size()) << run.out;
    EXPECT_EQ("2\tkey\tHKLM\\" + alone.subKey + "\t-\tregistry.reg\tremoved", items[1]);
    EXPECT_EQ(0u, items[3].find("4\tkey" + std::string(native != 0 ? " (64-bit view)" : "") +
                                "\tHKLM\\" + native64.subKey + "\t-\tregistry"))
        << items[3];

    ConsoleResult again = RunConsole({"run", root / "config.xml"});
    EXPECT_EQ(0u, again.exitCode) << again.out << again.err;
    EXPECT_FALSE(Holds(again.out, "removed: ")) << again.out;
    EXPECT_TRUE(shared.HasValue(kOther));

    ConsoleResult restore = RunConsole({"restore", backup});
    EXPECT_EQ(0u, restore.exitCode) << restore.out << restore.err;
    for (const SharedKey *key : {&alone, &native64, &shared})
        EXPECT_TRUE(key->HasValue(kProduct)) << key->subKey << "\n" << restore.out;
    EXPECT_TRUE(shared.HasValue(kOther));
}

}  // namespace
