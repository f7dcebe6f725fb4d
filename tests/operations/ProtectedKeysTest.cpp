// The registry keys no removal may take: every class of them, in the spellings a script may
// use, is refused with no deletion attempted, naming the key it met; the keys below them that
// scripts are for still go, and values under protected keys too, with decoys left standing.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::TraceCapture;
using testsupport::UniqueName;

namespace {

// Tally shared by CountedDeleteKey and the refusal test. It is a global because the replacement
// must keep the signature of SHDeleteKeyA, which has no parameter to carry a test's own state.
int deletionAttempts = 0;

// Takes the place of SHDeleteKeyA in the refusal test. It deletes nothing and reports failure, so
// a key that slipped past the refusal would be counted while the machine's real key stayed whole.
DWORD WINAPI CountedDeleteKey(HKEY, LPCSTR)
{
    ++deletionAttempts;
    return ERROR_ACCESS_DENIED;
}

// The hives loaded below HKEY_USERS at this moment: each user's, the default one, classes.
std::vector<std::string> LoadedHives()
{
    std::vector<std::string> hives;
    char name[256];
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExA overwrites size with the length of the name it returned, so it is set back
        // to the whole buffer each round. Without that, a short name followed by a longer one
        // would give ERROR_MORE_DATA and end the loop early.
        DWORD size = sizeof name;
        // Any error ends the list, the usual one being that no subkey is left at this index. A key
        // name has at most 255 characters, so 256 holds it with its terminator.
        if (RegEnumKeyExA(HKEY_USERS, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        hives.push_back(std::string(name, size));
    }
    return hives;
}

// One expected refusal: path is handed to DelRegKey as a script would write it, met is the key the
// trace must name. In met the root is abbreviated and separators are single backslashes with none
// at the end, but the case stays as written: HKLM/software/microsoft/windows/currentversion/run is
// met as HKLM\software\microsoft\windows\currentversion\run.
struct RefusedKey {
    std::string path;
    std::string met;
};

std::vector<RefusedKey> RefusedKeys()
{
    const std::string currentVersion = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    std::vector<RefusedKey> keys = {
        {"HKLM\\SOFTWARE", "HKLM\\SOFTWARE"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft", "HKLM\\SOFTWARE\\Microsoft"},
        {"HKLM\\SOFTWARE\\Classes", "HKLM\\SOFTWARE\\Classes"},
        {"HKLM\\SOFTWARE\\Microsoft\\Windows", "HKLM\\SOFTWARE\\Microsoft\\Windows"},
        {currentVersion, currentVersion},
        {currentVersion + "\\Run", currentVersion + "\\Run"},
        {currentVersion + "\\RunOnce", currentVersion + "\\RunOnce"},
        {currentVersion + "\\Uninstall", currentVersion + "\\Uninstall"},
        {currentVersion + "\\App Paths", currentVersion + "\\App Paths"},
        {currentVersion + "\\Explorer", currentVersion + "\\Explorer"},
        {currentVersion + "\\Policies", currentVersion + "\\Policies"},
        {"HKLM\\SOFTWARE\\Policies", "HKLM\\SOFTWARE\\Policies"},
        {"HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE\\Wow6432Node"},
        {"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
         "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        // Spelt as a script may: "/", runs and trailing separators, another case.
        {"HKLM/software/microsoft/windows/currentversion/run",
         "HKLM\\software\\microsoft\\windows\\currentversion\\run"},
        {"HKLM\\SOFTWARE\\\\Microsoft\\\\", "HKLM\\SOFTWARE\\Microsoft"},
        {"HKLM\\SYSTEM", "HKLM\\SYSTEM"},
        {"HKLM\\SYSTEM\\CurrentControlSet", "HKLM\\SYSTEM\\CurrentControlSet"},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Services", "HKLM\\SYSTEM\\CurrentControlSet\\Services"},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Control", "HKLM\\SYSTEM\\CurrentControlSet\\Control"},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Enum", "HKLM\\SYSTEM\\CurrentControlSet\\Enum"},
        {"HKLM\\SYSTEM\\ControlSet001", "HKLM\\SYSTEM\\ControlSet001"},
        {"HKLM\\SYSTEM\\ControlSet002\\Services", "HKLM\\SYSTEM\\ControlSet002\\Services"},
        {"HKLM\\SAM", "HKLM\\SAM"},
        {"HKLM\\SECURITY", "HKLM\\SECURITY"},
        {"HKLM\\HARDWARE", "HKLM\\HARDWARE"},
        {"HKCU\\Software", "HKCU\\Software"},
        {"HKEY_CURRENT_USER\\Software\\Classes", "HKCU\\Software\\Classes"},
        {"HKCU\\Software\\Microsoft", "HKCU\\Software\\Microsoft"},
        {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"HKCR\\CLSID", "HKCR\\CLSID"},
        {"HKCR\\Interface", "HKCR\\Interface"},
        {"HKCR\\TypeLib", "HKCR\\TypeLib"},
        {"HKCR\\AppID", "HKCR\\AppID"},
        {"HKCR\\*", "HKCR\\*"},
        {"HKCR\\Directory", "HKCR\\Directory"},
        {"HKEY_CLASSES_ROOT\\Folder", "HKCR\\Folder"},
        {"HKU\\.DEFAULT", "HKU\\.DEFAULT"},
    };
    // Hive names differ between machines and accounts, so they are read at run time. Each gives
    // two rows with the same met: the short root name, and the long one with a trailing separator.
    for (const std::string &hive : LoadedHives()) {
        keys.push_back({"HKU\\" + hive, "HKU\\" + hive});
        keys.push_back({"HKEY_USERS\\" + hive + "\\", "HKU\\" + hive});
    }
    return keys;
}

TEST(ProtectedKeys, EveryClassIsRefusedNamingTheKeyItMet)
{
    std::vector<RefusedKey> keys = RefusedKeys();
    // The loaded hives are there too: the current user's and the default one at least.
    ASSERT_GE(LoadedHives().size(), 2u);
    CUninstallOperations operations;
    // Must be in place before the first DelRegKey below, since the paths in the table are real
    // keys of this machine.
    operations.systemCalls.shDeleteKey = CountedDeleteKey;
    deletionAttempts = 0;
    for (const RefusedKey &key : keys) {
        SCOPED_TRACE(key.path);
        TraceCapture trace;
        EXPECT_EQ(kResultRegPathIsRoot, operations.DelRegKey(key.path.c_str()));
        // Comparing the whole list requires exactly one trace line per refusal. The line repeats
        // the path as the script wrote it and ends with the key in its normal spelling, so both
        // halves of the row are checked.
        EXPECT_EQ(std::vector<std::string>({"Refused to delete " + key.path +
                                            ": it is or holds the protected key " + key.met}),
                  trace.Lines());
    }
    EXPECT_EQ(0, deletionAttempts);
    EXPECT_EQ(0, operations.restartNeeded);
}

// True only if the key opens for reading; false covers every failure to open, not just a missing
// key.
bool KeyExists(HKEY root, const std::string &path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Creates path with a subkey Inner holding one value; RegCreateKeyExA makes the missing levels on
// the way. The subkey matters: a plain RegDeleteKey refuses a key that has subkeys, so only a
// recursive removal can take what is made here.
bool MakeKey(HKEY root, const std::string &path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, (path + "\\Inner").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminator, as REG_SZ data should: one character and the null make 2.
    RegSetValueExA(key, "Deep", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
    RegCloseKey(key);
    return true;
}

// rootName is what the script path begins with, root the handle the test uses to build and check
// the same key; the two must name the same root.
struct AllowedKey {
    const char *rootName;
    HKEY root;
    std::string parent;
};

// What scripts are for: a product's key below a protected one goes whole, its decoy sibling
// and the protected key stay.
TEST(ProtectedKeys, KeysBelowThemAreRemovedAsUsual)
{
    const AllowedKey allowed[] = {
        {"HKLM", HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services"},
        {"HKLM", HKEY_LOCAL_MACHINE, "SOFTWARE"},
        {"HKLM", HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {"HKCR", HKEY_CLASSES_ROOT, "CLSID"},
        {"HKCU", HKEY_CURRENT_USER, "Software"},
        {"HKU", HKEY_USERS, ".DEFAULT\\Software"},
    };
    for (const AllowedKey &key : allowed) {
        // Product and decoy share a stem and differ only in what UniqueName adds, so a removal
        // that matched by the stem would take the decoy too.
        const std::string product = key.parent + "\\" + UniqueName("Corvantis");
        const std::string decoy = key.parent + "\\" + UniqueName("Corvantis");
        SCOPED_TRACE(std::string(key.rootName) + "\\" + product);
        ASSERT_TRUE(MakeKey(key.root, product));
        ASSERT_TRUE(MakeKey(key.root, decoy));
        // CountedDeleteKey is not installed here, so the deletion is a real one.
        CUninstallOperations operations;
        EXPECT_EQ(kResultDone,
                  operations.DelRegKey((std::string(key.rootName) + "\\" + product).c_str()));
        EXPECT_FALSE(KeyExists(key.root, product));
        // Looks for Inner rather than the decoy itself, which also shows that the decoy was not
        // emptied.
        EXPECT_TRUE(KeyExists(key.root, decoy + "\\Inner"));
        EXPECT_TRUE(KeyExists(key.root, key.parent));
        // The product is deleted again in case DelRegKey left it behind; if it is already gone,
        // the call merely returns an error that nobody reads.
        SHDeleteKeyA(key.root, decoy.c_str());
        SHDeleteKeyA(key.root, product.c_str());
    }
}

// Values are not keys: one under a protected key goes, its neighbour stays.
TEST(ProtectedKeys, AValueUnderAProtectedKeyIsRemovedAsUsual)
{
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string value = UniqueName("CvTray");
    const std::string neighbour = UniqueName("CvTray");
    HKEY key = nullptr;
    // Opens the account's real Run key, or creates it if absent. Other programs' entries may live
    // there, so the test touches only its two unique names and never deletes the key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, run.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    for (const std::string &name : {value, neighbour})
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
    CUninstallOperations operations;
    EXPECT_EQ(kResultDone, operations.DelRegValue(("HKCU\\" + run).c_str(), value.c_str()));
    // With no buffer or size passed, the query only tells whether the value exists.
    EXPECT_NE(ERROR_SUCCESS,
              RegQueryValueExA(key, value.c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(key, neighbour.c_str(), nullptr, nullptr, nullptr, nullptr));
    RegDeleteValueA(key, neighbour.c_str());
    RegCloseKey(key);
}

// For another user HKCU stands for that user's hive, whose keys are as protected as the running
// account's; the hive here is a scratch key standing in for one.
TEST(ProtectedKeys, ForAnotherUserHkcuIsThatUsersHive)
{
    const std::string hiveKey = "Software\\" + UniqueName("OtherUser");
    // Builds a Software branch below the scratch key, so that, seen from hive, the paths look as
    // they would at the top of a user's hive.
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, hiveKey + "\\Software\\Microsoft"));
    ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, hiveKey + "\\Software\\Product"));
    HKEY hive = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, hiveKey.c_str(), 0, KEY_ALL_ACCESS, &hive));
    UserProfile user;
    user.hive = hive;
    user.hiveName = "S-1-5-21-1-2-3-1001";

    CUninstallOperations operations;
    operations.userProfile = &user;
    // The message is expected to say HKCU as the script did, not the hiveName of the other user.
    for (const char *refused : {"HKCU\\Software", "HKCU\\Software\\Microsoft"}) {
        TraceCapture trace;
        EXPECT_EQ(kResultRegPathIsRoot, operations.DelRegKey(refused)) << refused;
        EXPECT_TRUE(trace.Contains(std::string("Refused to delete ") + refused +
                                   ": it is or holds the protected key " + refused))
            << refused;
    }
    EXPECT_EQ(kResultDone, operations.DelRegKey("HKCU\\Software\\Product"));
    // Checked through the running account's own root: HKCU\Software\Product must have been
    // resolved against hive, and so have vanished from below hiveKey.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, hiveKey + "\\Software\\Product"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, hiveKey + "\\Software\\Microsoft\\Inner"));
    // The handle is closed only after the last DelRegKey that resolves HKCU through it; then the
    // whole scratch hive is removed.
    RegCloseKey(hive);
    SHDeleteKeyA(HKEY_CURRENT_USER, hiveKey.c_str());
}

}  // namespace
