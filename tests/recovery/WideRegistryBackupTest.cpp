// Keys and values whose names or strings the code page cannot hold, saved by a run and put back
// by restore exactly as the wide calls read them, beside the code page content of the same
// tree; and a name no text file can carry leaves its item unsaved, so in place.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "BackupRestore.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::ScratchKey;
using testsupport::UniqueName;

std::wstring Wide(const std::string &ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

std::string Units(const std::wstring &text)
{
    return std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2);
}

// Every key, value name, type and data byte below the key, as the wide calls read them.
void AppendTree(HKEY root, const std::wstring &path, std::string &state)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    state += "[" + Units(path) + "]";
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        BYTE data[4096];
        DWORD nameSize = 16384;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS)
            break;
        state += Units(std::wstring(name, nameSize)) + "=" + std::to_string(type) + ":" +
                 std::string(reinterpret_cast<const char *>(data), dataSize) + ";";
    }
    std::vector<std::wstring> subKeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        subKeys.push_back(std::wstring(name, nameSize));
    }
    RegCloseKey(key);
    for (const std::wstring &name : subKeys)
        AppendTree(root, path + L"\\" + name, state);
}

std::string TreeState(const std::wstring &path)
{
    std::string state;
    AppendTree(HKEY_CURRENT_USER, path, state);
    return state;
}

void SetWide(const std::wstring &path, const wchar_t *name, DWORD type, const std::wstring &data)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    LONG set = RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    ASSERT_EQ(set, ERROR_SUCCESS);
}

struct WideCase {
    const char *label;
    // Below the item's key, made with the wide calls.
    const wchar_t *subKey;
    const wchar_t *name;
    DWORD type;
    std::wstring data;
    // Saved as one value of the key rather than as the whole tree.
    bool valueItem;
};

class WideRegistryBackup : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideRegistryBackup, IsSavedAndPutBackExactly)
{
    const WideCase &c = GetParam();
    ScratchFolder scratch("wide-registry");
    ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("WideBackup"), 0);
    backuptest::FillWithEveryType(key);
    std::wstring path = Wide(key.SubKey());
    SetWide(c.subKey[0] != L'\0' ? path + L"\\" + c.subKey : path, c.name, c.type, c.data);
    std::string before = TreeState(path);

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    std::string target = "HKEY_CURRENT_USER\\" + key.SubKey();
    if (c.valueItem) {
        SaveAnswer answer = backup.SaveValue(HKEY_CURRENT_USER, key.SubKey(), "plain", false);
        ASSERT_TRUE(answer.proceed) << answer.reason;
        HKEY opened;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.SubKey().c_str(), 0, KEY_SET_VALUE,
                                &opened),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(opened, "plain"), ERROR_SUCCESS);
        RegCloseKey(opened);
        backup.EndItem(kManifestValue, target, "plain", kManifestRemoved, "");
    } else {
        SaveAnswer answer = backup.SaveKey(HKEY_CURRENT_USER, key.SubKey(), false);
        ASSERT_TRUE(answer.proceed) << answer.reason;
        key.Delete();
        backup.EndItem(kManifestKey, target, "", kManifestRemoved, "");
    }
    backup.Finish();
    ASSERT_NE(TreeState(path), before);
    std::vector<std::string> lines =
        testsupport::SplitLines(testsupport::ReadFile(scratch / "backup\\manifest.txt"));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NE(lines[5].find("\tregistry-unicode.reg\tremoved"), std::string::npos) << lines[5];

    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(0u, outcome.itemsFailed);
    EXPECT_EQ(1u, outcome.itemsBack);
    EXPECT_EQ(TreeState(path), before);

    // The system's own tool reads the file as well.
    if (!c.valueItem) {
        key.Delete();
        EXPECT_EQ(backuptest::RunReg("import \"" + scratch / "backup\\registry-unicode.reg\""),
                  0u);
        EXPECT_EQ(TreeState(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BeyondTheCodePage, WideRegistryBackup,
    ::testing::Values(
        WideCase{"SubkeyName", L"\x014Cname", L"plain", REG_SZ, std::wstring(L"text", 5), false},
        WideCase{"ValueName", L"outer", L"\x014Cname", REG_EXPAND_SZ,
                 std::wstring(L"%TEMP%", 7), false},
        WideCase{"MultiStringData", L"", L"list", REG_MULTI_SZ,
                 std::wstring(L"\x65E5\x672C\0x\0", 6), false},
        WideCase{"ValueData", L"", L"plain", REG_SZ, std::wstring(L"\x014Ctaku", 6), true}),
    [](const ::testing::TestParamInfo<WideCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

// A name no UTF-16 text can carry (half of a surrogate pair) is saved nowhere: the run must
// leave the key.
TEST(WideRegistryRefusal, ANameNoFileCanHoldIsNotSaved)
{
    ScratchFolder scratch("wide-registry-refused");
    ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("WideRefused"), 0);
    SetWide(Wide(key.SubKey()) + L"\\half\xD800", L"plain", REG_SZ, std::wstring(L"x", 2));
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    SaveAnswer answer = backup.SaveKey(HKEY_CURRENT_USER, key.SubKey(), false);
    EXPECT_FALSE(answer.proceed);
    EXPECT_EQ(answer.reason, "not saved, error 1113");
    backup.Finish();
    EXPECT_FALSE(testsupport::Exists(scratch / "backup\\registry-unicode.reg"));
}

}  // namespace
