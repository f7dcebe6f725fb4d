// Whole runs against the registry at its sizes: a key path of 2000 characters, an installation
// folder value of 999 and of 1000 bytes, a key with 1,000 subkeys. What the script names goes;
// the keys and values around it stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSupport.h"

using enginetest::CRecordingEngine;
using testsupport::ScratchKey;
using testsupport::KeyExists;
using enginetest::VersionRows;
using faulttest::CDecoys;
using testsupport::Element;
using testsupport::KeyItem;
using testsupport::OneVersionScript;
using testsupport::Sections;
using testsupport::Exists;
using testsupport::UniqueName;

namespace {

const size_t kLongKeyPath = 2000;
// What a script attribute keeps of a longer value.
const size_t kAttributeRoom = 1023;
const size_t kKeyNameLength = 200;
const int kSubkeyCount = 1000;

// Walks the key below HKEY_CURRENT_USER one name at a time, each one opened from its parent by
// step: the ANSI calls refuse a long subkey path in one piece under Wine (234, more data),
// though every single name fits. True when every name could be opened.
template <typename Step>
bool WalkByNames(const std::string &subKey, Step step)
{
    HKEY parent = HKEY_CURRENT_USER;
    size_t start = 0;
    bool ok = true;
    while (ok && start <= subKey.size()) {
        size_t end = subKey.find('\\', start);
        if (end == std::string::npos)
            end = subKey.size();
        HKEY key;
        ok = step(parent, subKey.substr(start, end - start).c_str(), &key) == ERROR_SUCCESS;
        if (parent != HKEY_CURRENT_USER)
            RegCloseKey(parent);
        parent = ok ? key : HKEY_CURRENT_USER;
        start = end + 1;
    }
    if (parent != HKEY_CURRENT_USER)
        RegCloseKey(parent);
    return ok;
}

// Creates the key and its parents one name at a time.
bool MakeKeyByNames(const std::string &subKey)
{
    return WalkByNames(subKey, [](HKEY parent, const char *name, HKEY *key) {
        return RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                               nullptr);
    });
}

// True when the key exists, looked for one name at a time like MakeKeyByNames.
bool KeyExistsByNames(const std::string &subKey)
{
    return WalkByNames(subKey, [](HKEY parent, const char *name, HKEY *key) {
        return RegOpenKeyExA(parent, name, 0, KEY_READ, key);
    });
}

bool MakeKey(const std::string &subKey)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
    RegCloseKey(key);
    return true;
}

TEST(RegistryFaults, AKeyPathOf2000CharactersIsRemovedAloneAndCutInAScriptItNamesNothing)
{
    ScratchKey scratch(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultLongKey"));
    // Names of 200 characters, the last one cut so that the whole path is 2000 long.
    std::string subKey = scratch.SubKey();
    while (5 + subKey.size() + 1 + kKeyNameLength < kLongKeyPath)
        subKey += "\\" + std::string(kKeyNameLength, 'k');
    subKey += "\\" + std::string(kLongKeyPath - 5 - subKey.size() - 1, 'e');
    const std::string keyPath = "HKCU\\" + subKey;
    ASSERT_EQ(kLongKeyPath, keyPath.size());
    ASSERT_TRUE(MakeKeyByNames(subKey + "\\below"));
    const std::string parent = subKey.substr(0, subKey.rfind('\\'));
    CDecoys decoys;
    decoys.Value(scratch.SubKey() + "\\sibling", "kept");
    decoys.Value(scratch.SubKey(), "kept");

    // In a script the path is cut to its first 1023 bytes, which end inside a name here.
    ASSERT_NE('\\', keyPath[kAttributeRoom]);
    ASSERT_NE('\\', keyPath[kAttributeRoom - 1]);
    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"reg_keys", KeyItem(keyPath)}}))));
    ASSERT_EQ(1, run.RunAndUnload());
    EXPECT_EQ(faulttest::AllOkRows(), run.rows);
    EXPECT_TRUE(KeyExistsByNames(subKey + "\\below"));

    // Handed over whole, the path names its key: that key goes with what is below it.
    CUninstallOperations operations;
    EXPECT_EQ(0, operations.DelRegKey(keyPath.c_str()));
    EXPECT_FALSE(KeyExistsByNames(subKey));
    EXPECT_TRUE(KeyExistsByNames(parent));
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

TEST(RegistryFaults, AKeyWithAThousandSubkeysIsRemovedWhole)
{
    ScratchKey scratch(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultWideKey"));
    const std::string target = scratch.SubKey() + "\\Target";
    for (int index = 0; index < kSubkeyCount; ++index)
        ASSERT_TRUE(MakeKey(target + "\\sub" + std::to_string(index) + "\\deeper"));
    CDecoys decoys;
    decoys.Value(scratch.SubKey() + "\\Target2", "kept");
    decoys.Value(scratch.SubKey() + "\\Targe", "kept");
    decoys.Value(scratch.SubKey(), "kept");

    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"reg_keys", KeyItem("HKCU\\" + target)}}))));
    ASSERT_EQ(1, run.RunAndUnload());
    EXPECT_EQ(faulttest::AllOkRows(), run.rows);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, target));
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

// The installation folder's value is read with room for 999 bytes: a value that fits is the
// folder, one byte more and the folder below Program Files that the script names is used.
struct ValueCase {
    const char *name;
    size_t bytes;
    int pathRowOk;
};

const ValueCase kValueCases[] = {
    {"999 bytes: read", 999, 1},
    {"1000 bytes: unreadable, the folder below Program Files", 1000, 0},
};

TEST(RegistryFaults, AnInstallationFolderValueOf999BytesIsReadOneOf1000IsNot)
{
    for (const ValueCase &each : kValueCases) {
        SCOPED_TRACE(each.name);
        const std::string fallbackName = UniqueName("Fault Fallback");
        const std::string fallback = testsupport::ProgramFilesFolder() + "\\" + fallbackName;
        testsupport::MakeFolder(fallback);
        testsupport::WriteFile(fallback + "\\target.dll", "target");
        ASSERT_TRUE(Exists(fallback + "\\target.dll"));
        CDecoys decoys;
        decoys.File(fallback + "\\beside.dll");

        // The text and its NUL fill the value: a folder name of 998 characters.
        ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("FaultAppPath"));
        std::string folder = "C:\\" + UniqueName("fault") + "\\";
        folder.resize(each.bytes - 1, 'p');
        key.SetValue("InstallDir", REG_SZ, std::string(folder.c_str(), folder.size() + 1));

        std::string top =
            Element("app_path", {{"key", "HKCU\\" + key.SubKey()}, {"name", "InstallDir"}}) +
            Element("install_folder", {{"name", fallbackName}});
        std::string files = "<file name=\"target.dll\" path=\"app_path\"/>";
        CRecordingEngine run;
        ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"special_files", files}}), top)));
        ASSERT_EQ(1, run.RunAndUnload());
        EXPECT_EQ(VersionRows("Fault product", each.pathRowOk, enginetest::AllPhases(1)),
                  run.rows);
        EXPECT_EQ(each.pathRowOk ? folder : fallback, run.engine.operations.appPath);
        EXPECT_EQ(each.pathRowOk == 1, Exists(fallback + "\\target.dll"));
        EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
        testsupport::RemoveTree(fallback);
    }
}

}  // namespace
