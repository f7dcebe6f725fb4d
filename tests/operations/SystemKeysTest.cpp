// Below the system's own subtrees only a product's registration goes: keys of the system that
// no table names are refused with no deletion attempted, naming the subtree and why, and a
// product's own key at a registration point beside each still goes. Values likewise: the
// system's own are refused, a product's in the same keys go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"
#include "Wow64.h"

using testsupport::KeyExists;
using testsupport::ScratchKey;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::ValueExists;

namespace {

int deletionAttempts = 0;

// Takes the place of the real call in cases that expect a refusal. Should the operation get as far
// as deleting, the attempt is counted and the system's key survives.
DWORD WINAPI CountedDeleteKey(HKEY, LPCSTR)
{
    ++deletionAttempts;
    return ERROR_ACCESS_DENIED;
}

LONG WINAPI CountedDeleteValue(HKEY, LPCSTR)
{
    ++deletionAttempts;
    return ERROR_ACCESS_DENIED;
}

const char kProduct[] = "C:\\Program Files\\Corvantis\\";
// A plain character array, like the literals added to it, so one operand has to be wrapped in
// std::string before the two can be joined.
const char kWindowsVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

// ProductFile("CvAgent.exe") gives "C:\Program Files\Corvantis\CvAgent.exe". The tests write such
// paths into the registry and don't create the files.
std::string ProductFile(const std::string &name)
{
    return kProduct + name;
}

// A product's own key at one of the places products register keys, made for one case.
enum Neighbour {
    kProductService,
    kEventSource,
    kProductFileType,
    kProductClass,
    kUninstallEntry,
    kAppPath,
    kNotification,
    kUserAppPath,
    kUserExtension,
};

// root and rootName stand for the same hive: the handle is for making the key, the name for the
// path passed to DelRegKey. Both must change together.
struct Made {
    HKEY root;
    std::string rootName;
    std::string subKey;
};

// Makes the key and hands its ownership to the caller through keys. The key the case deletes is
// always the first one added, since ExpectKeyRemoved checks keys.front(); anything it depends on
// must be added after it.
Made MakeNeighbour(Neighbour neighbour, std::vector<std::unique_ptr<ScratchKey>> &keys)
{
    const std::string name = UniqueName("Corvantis");
    Made made = {HKEY_LOCAL_MACHINE, "HKLM", ""};
    // The reference points at the heap object and not at the vector's slot, so it stays valid when
    // a later call makes keys grow.
    auto key = [&](HKEY root, const std::string &subKey) -> const ScratchKey & {
        keys.emplace_back(new ScratchKey(root, subKey));
        return *keys.back();
    };
    switch (neighbour) {
    case kProductService: {
        made.subKey = "SYSTEM\\CurrentControlSet\\Services\\" + name;
        const ScratchKey &service = key(made.root, made.subKey);
        // REG_DWORD data is four raw bytes. They are passed as a string with an explicit length of
        // 4, because a length found by searching for a terminator would stop at the first zero
        // byte.
        DWORD ownProcess = 0x10;
        service.SetValue("Type", REG_DWORD,
                         std::string(reinterpret_cast<const char *>(&ownProcess), 4));
        // Quoted because the path contains a space, and followed by an argument, so the program
        // has to be picked out of a full command line.
        service.SetString("ImagePath", "\"" + ProductFile("CvAgent.exe") + "\" -service");
        break;
    }
    case kEventSource:
        // Sits right below EventLog\Application, which the table lists as refused: the container
        // stays while one source in it goes.
        made.subKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
        key(made.root, made.subKey).SetString("EventMessageFile", ProductFile("CvAgent.exe"));
        break;
    case kProductFileType: {
        made = {HKEY_CLASSES_ROOT, "HKCR", "cvfile" + name};
        const ScratchKey &type = key(made.root, made.subKey);
        // The third argument names the subkey that takes the value, and the empty first one its
        // default value. Both the verb and the icon point into the product's folder.
        type.SetString("", "\"" + ProductFile("Corvantis.exe") + "\" \"%1\"",
                       "shell\\open\\command");
        type.SetString("", ProductFile("Corvantis.exe") + ",1", "DefaultIcon");
        break;
    }
    case kProductClass:
        made = {HKEY_CLASSES_ROOT, "HKCR", ""};
        made.subKey = "CLSID\\{6B1C0E2A-" + std::to_string(GetCurrentProcessId() % 10000 + 1000) +
                      "-4C1D-9E3A-5F2B7C8D9E01}";
        key(made.root, made.subKey).SetString("", ProductFile("CvShell.dll"), "InprocServer32");
        break;
    case kUninstallEntry:
        // Unlike most of the others, this entry carries no path to a program, just a display name.
        made.subKey = kWindowsVersion + std::string("Uninstall\\") + name;
        key(made.root, made.subKey).SetString("DisplayName", "Corvantis");
        break;
    case kAppPath:
        made.subKey = kWindowsVersion + std::string("App Paths\\") + name + ".exe";
        key(made.root, made.subKey).SetString("", ProductFile("Corvantis.exe"));
        break;
    case kNotification:
        made.subKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\" + name;
        key(made.root, made.subKey).SetString("DLLName", ProductFile("CvNotify.dll"));
        break;
    case kUserAppPath:
        made = {HKEY_CURRENT_USER, "HKCU",
                "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name + ".exe"};
        key(made.root, made.subKey).SetString("", ProductFile("Corvantis.exe"));
        break;
    case kUserExtension: {
        made = {HKEY_CURRENT_USER, "HKCU", "Software\\Classes\\.cv" + name};
        // The extension's default value names the file type made on the next line. The extension
        // comes first because it is the key to be deleted; the type goes when keys is destroyed.
        key(made.root, made.subKey).SetString("", "Corvantis.Document." + name);
        key(HKEY_CURRENT_USER, "Software\\Classes\\Corvantis.Document." + name)
            .SetString("", "Corvantis document");
        break;
    }
    }
    return made;
}

// The refusal must repeat key exactly as given, while met has the short root name: a key given as
// HKEY_CLASSES_ROOT\CLSID\... is refused for the subtree HKCR.
struct SystemKeyCase {
    std::string key;
    std::string met;  // the system's subtree the refusal names
    std::string why;  // what the reason tells of the key, where it was judged by its content
    Neighbour neighbour;
};

const std::string kControlSet = "HKLM\\SYSTEM\\CurrentControlSet";
const std::string kMicrosoft = "HKLM\\SOFTWARE\\Microsoft";

std::vector<SystemKeyCase> SystemKeyCases()
{
    // The subtree expected is the closest one: Select is refused for HKLM\SYSTEM, but Control\Lsa
    // for CurrentControlSet below it, and the Wow6432Node copy of Microsoft for itself. Where why
    // is filled in, the reason must quote what the registration runs. RpcSs\Security expects the
    // file of the service above it, and exefile expects "%1", as its command runs the opened file
    // itself.
    return {
        {"HKLM\\SYSTEM\\Select", "HKLM\\SYSTEM", "", kProductService},
        {"HKLM\\SYSTEM\\MountedDevices", "HKLM\\SYSTEM", "", kEventSource},
        {kControlSet + "\\Control\\Session Manager", kControlSet, "", kProductService},
        {kControlSet + "\\Control\\Lsa", kControlSet, "", kProductService},
        {kControlSet + "\\Services\\RpcSs", kControlSet, "rpcss.exe", kProductService},
        {kControlSet + "\\Services\\RpcSs\\Security", kControlSet, "rpcss.exe", kProductService},
        {kControlSet + "\\Services\\EventLog\\Application", kControlSet, "svchost.exe",
         kEventSource},
        {"HKCR\\exefile", "HKCR", "%1", kProductFileType},
        {"HKCR\\txtfile\\shell\\open", "HKCR", "notepad.exe", kProductFileType},
        {"HKEY_CLASSES_ROOT\\CLSID\\{00021401-0000-0000-C000-000000000046}", "HKCR",
         "shell32.dll", kProductClass},
        {kMicrosoft + "\\Cryptography", kMicrosoft, "", kUninstallEntry},
        {"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Cryptography",
         "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft", "", kUninstallEntry},
        {kMicrosoft + "\\Windows NT\\CurrentVersion\\Fonts", kMicrosoft, "", kNotification},
        {kMicrosoft + "\\Windows NT\\CurrentVersion\\Winlogon", kMicrosoft, "", kNotification},
        {kMicrosoft + "\\Windows NT\\CurrentVersion\\ProfileList", kMicrosoft, "", kNotification},
        {kMicrosoft + "\\Windows\\CurrentVersion\\Installer", kMicrosoft, "", kAppPath},
        {"HKCU\\Control Panel", "HKCU\\Control Panel", "", kUserAppPath},
        {"HKCU\\Control Panel\\Desktop", "HKCU\\Control Panel", "", kUserAppPath},
        {"HKCU\\Environment", "HKCU\\Environment", "", kUserExtension},
        {"HKU\\.DEFAULT\\Control Panel\\International", "HKU\\.DEFAULT\\Control Panel", "",
         kUserExtension},
        {"HKCC\\System", "HKCC", "", kProductClass},
    };
}

// Each check returns on its own failure only, so every case of the table is seen.
void ExpectKeyRefused(const SystemKeyCase &c)
{
    CUninstallOperations guarded;
    // Put in before DelRegKey runs, since the keys in the table are the real ones of the system
    // the test runs on.
    guarded.systemCalls.shDeleteKey = CountedDeleteKey;
    deletionAttempts = 0;
    TraceCapture trace;
    // One result stands for all these refusals, though the keys lie below a root and are not roots
    // themselves.
    EXPECT_EQ(kResultRegPathIsRoot, guarded.DelRegKey(c.key.c_str()));
    EXPECT_EQ(0, deletionAttempts);
    std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(1u, lines.size());
    const std::string opening = "Refused to delete " + c.key + ": ";
    EXPECT_EQ(opening, lines[0].substr(0, opening.size()));
    // Compares the end of the line, with a space in front so that the subtree must match as a
    // whole. For "HKLM\SYSTEM", 11 characters, the last 12 are compared; a line ending in
    // "HKLM\SYSTEM\CurrentControlSet" fails.
    EXPECT_EQ(" " + c.met, lines[0].substr(lines[0].size() - c.met.size() - 1));
    if (!c.why.empty()) {
        EXPECT_NE(std::string::npos, lines[0].find(c.why)) << lines[0];
    }
}

// Runs with the real system calls, so the key is truly deleted. Whatever else the case made is
// left to the destructors of keys.
void ExpectKeyRemoved(Neighbour neighbour)
{
    std::vector<std::unique_ptr<ScratchKey>> keys;
    Made product = MakeNeighbour(neighbour, keys);
    // Shows that the key was there beforehand; without that, its absence at the end would prove
    // nothing.
    ASSERT_TRUE(keys.front()->Exists());
    CUninstallOperations operations;
    EXPECT_EQ(kResultDone,
              operations.DelRegKey((product.rootName + "\\" + product.subKey).c_str()))
        << product.subKey;
    EXPECT_FALSE(keys.front()->Exists()) << product.subKey;
}

// Refusal and removal alternate row by row, so a rule made too wide fails on the neighbour and one
// made too narrow fails on the system's key.
TEST(SystemKeys, KeysOfTheSystemAreRefusedAndTheProductsOwnBesideThemGo)
{
    for (const SystemKeyCase &c : SystemKeyCases()) {
        SCOPED_TRACE(c.key);
        ExpectKeyRefused(c);
        ExpectKeyRemoved(c.neighbour);
    }
}

// key and productKey are given without the root, which both share; the helpers put rootName in
// front to build the path for DelRegValue.
struct SystemValueCase {
    HKEY root;
    std::string rootName;
    std::string key;
    std::string refused;  // the system's own value there, or any value of a key products leave
    std::string productKey;  // where a product's value goes beside it
};

std::vector<SystemValueCase> SystemValueCases()
{
    const std::string winlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    const std::string sessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const std::string run = kWindowsVersion + std::string("Run");
    // In the rows for Userinit, Path and TEMP the product's value goes into the very key whose own
    // value is refused, so the key alone can't decide the outcome there. The other rows put it
    // into a key such as Run or SharedDLLs.
    return {
        {HKEY_LOCAL_MACHINE, "HKLM", winlogon, "Shell", run},
        {HKEY_LOCAL_MACHINE, "HKLM", winlogon, "Userinit", winlogon},
        {HKEY_LOCAL_MACHINE, "HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
         "AppInit_DLLs", kWindowsVersion + std::string("SharedDLLs")},
        {HKEY_LOCAL_MACHINE, "HKLM", sessionManager, "BootExecute", run},
        {HKEY_LOCAL_MACHINE, "HKLM", sessionManager, "PendingFileRenameOperations", run},
        {HKEY_LOCAL_MACHINE, "HKLM", sessionManager + "\\Environment", "Path",
         sessionManager + "\\Environment"},
        {HKEY_CURRENT_USER, "HKCU", "Environment", "TEMP", "Environment"},
        {HKEY_LOCAL_MACHINE, "HKLM", "SYSTEM\\Select", "Current", run},
        {HKEY_LOCAL_MACHINE, "HKLM", "SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", run},
        {HKEY_CURRENT_USER, "HKCU", "Control Panel\\Desktop", "Wallpaper",
         "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    };
}

// The value in an existing key of the system, taken out again at the end.
class CProductValue {
public:
    CProductValue(HKEY root, const std::string &key) : name_(UniqueName("Corvantis"))
    {
        // RegCreateKeyExA opens the key if it exists and creates it otherwise. The value is
        // written only once that has succeeded. Its size of 2 counts the "x" and the terminator,
        // as REG_SZ data includes it.
        made_ = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key_, nullptr) == ERROR_SUCCESS &&
                RegSetValueExA(key_, name_.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE *>("x"), 2) == ERROR_SUCCESS;
    }
    ~CProductValue()
    {
        if (key_ == nullptr)
            return;
        // Normally the operation has deleted the value by now and this call fails, which is
        // ignored. It matters when a check failed and the value is still there. The key itself is
        // left in place.
        RegDeleteValueA(key_, name_.c_str());
        RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    CProductValue(const CProductValue &) = delete;
    CProductValue &operator=(const CProductValue &) = delete;
    bool Made() const { return made_; }
    bool Exists() const
    {
        // With no buffers given, the query just tells whether the value exists.
        return RegQueryValueExA(key_, name_.c_str(), nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
    }
    const std::string &Name() const { return name_; }

private:
    std::string name_;
    HKEY key_ = nullptr;
    bool made_ = false;
};

void ExpectValueRefused(const SystemValueCase &c)
{
    const std::string keyPath = c.rootName + "\\" + c.key;
    CUninstallOperations guarded;
    guarded.systemCalls.regDeleteValue = CountedDeleteValue;
    deletionAttempts = 0;
    TraceCapture trace;
    EXPECT_EQ(kResultRegPathIsRoot, guarded.DelRegValue(keyPath.c_str(), c.refused.c_str()));
    EXPECT_EQ(0, deletionAttempts);
    std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(1u, lines.size());
    const std::string opening = "Refused to delete the value " + c.refused + " of " + keyPath;
    EXPECT_EQ(opening + ": ", lines[0].substr(0, opening.size() + 2));
    // For a value the line must end in the value's own key, not in the subtree above it.
    EXPECT_EQ(" " + keyPath, lines[0].substr(lines[0].size() - keyPath.size() - 1));
}

// product lives until the end of the function, so a value that DelRegValue left behind is still
// cleaned up.
void ExpectValueRemoved(const SystemValueCase &c)
{
    CProductValue product(c.root, c.productKey);
    ASSERT_TRUE(product.Made());
    CUninstallOperations operations;
    EXPECT_EQ(kResultDone, operations.DelRegValue((c.rootName + "\\" + c.productKey).c_str(),
                                                  product.Name().c_str()));
    EXPECT_FALSE(product.Exists());
}

TEST(SystemKeys, TheSystemsOwnValuesAreRefusedAndAProductsInTheSameKeysGo)
{
    for (const SystemValueCase &c : SystemValueCases()) {
        SCOPED_TRACE(c.rootName + "\\" + c.key + " " + c.refused);
        ExpectValueRefused(c);
        ExpectValueRemoved(c);
    }
}

// Registrations told by their name or by what their verbs run: a program's entry below
// Applications, and Windows Installer's keys of one product, named by its packed code; in the
// keys Windows Installer shares between products only the product's value goes.
enum Content {
    kNothing,
    kProductVerb,   // its open verb runs the product's program
    kSystemVerb,    // its open verb runs the Windows folder's program; a product added a verb
    kNoVerb,        // only the names the shell shows and the types it offers to open
    kProductValue,  // a shared key's value named by the product's packed code
};

// made and item often differ. made may lie deeper, as when SourceList is created and the product's
// key above it is removed, or item may be the container that must stay.
struct NamedCase {
    std::string rootName;
    std::string made;     // the key made for the case, holding the content
    Content content;
    std::string item;     // the key removed, or the key of the value removed
    // Also chooses the operation: empty calls DelRegKey on item, anything else calls DelRegValue
    // on that value of item.
    std::string value;    // the value removed; empty where the key is
    RegistryView view;
    // True where the removal must succeed, false where it must be refused without an attempt.
    bool product;
    // Left empty in the rows that try a value, which skips the check; the same goes for why.
    std::string met;      // for a refused key, the subtree its refusal names
    std::string why;
};

// A packed code is a product's GUID written as 32 hexadecimal digits, without braces or hyphens.
const char kPacked[] = "2A6C1E04D7B512E4C9A3F04D2B8E7A11";
const char kShared[] = "6B2E0C1A4D7E5F3B8C9A0D1E2F3A4B5C";  // an upgrade family's or a component's
const std::string kInstallerClasses = "SOFTWARE\\Classes\\Installer\\";
// S-1-5-18 is the local system account, under which Windows Installer keeps the data of products
// installed for the whole machine.
const std::string kMachineUserData =
    kWindowsVersion + std::string("Installer\\UserData\\S-1-5-18\\");
const std::string kApplications = "Software\\Classes\\Applications";
// Has to stay below kApplications: globals in one file are initialised in the order they are
// defined, and this one reads the other.
const std::string kApplication = kApplications + "\\CvSample.exe";

std::vector<NamedCase> NamedCases()
{
    const std::string packed = kPacked;
    const std::string products = kInstallerClasses + "Products\\";
    const std::string features = kInstallerClasses + "Features\\";
    const std::string userProducts = "Software\\Microsoft\\Installer\\Products\\";
    const std::string userFeatures = "Software\\Microsoft\\Installer\\Features\\";
    const std::string classes = "HKLM\\SOFTWARE\\Classes";
    const std::string userClasses = "HKCU\\Software\\Classes";
    const std::string userMicrosoft = "HKCU\\Software\\Microsoft";
    // Expected for the near misses of a packed code: packed.substr(1) has 31 digits, packed + "0"
    // has 33, and packed.substr(1) + "G" has the right 32 characters, one of which is no
    // hexadecimal digit.
    const std::string noCode = "names no product by its packed code";
    const std::string shared = kShared;
    // Keys below this are shared by an upgrade family. The value named by the packed code goes,
    // but a value named "Other" is refused, and so is the right value when its key lies one level
    // deeper or is called "Family" instead of a packed code.
    const std::string upgradeCodes = kInstallerClasses + "UpgradeCodes\\";
    const std::string machineUpgradeCodes =
        kWindowsVersion + std::string("Installer\\UpgradeCodes\\");
    // Ends in a backslash, and one row passes it that way as the item, so the container must be
    // recognised with the trailing separator too.
    const std::string components = kMachineUserData + "Components\\";
    // The reason must name the shared key's code, showing that the key was refused for being
    // shared and not just for its place.
    const std::string sharedKey = "every product that shares the key " + shared;
    const RegistryView v32 = kRegistryView32;
    // The Applications rows use one key with different content. With the product's open verb, both
    // the key and its FriendlyAppName go. With notepad.exe as the open verb both are refused, yet
    // the cvprint verb below still goes because it runs the product's program. With no verb at
    // all, nothing ties the key to a product and it stays.
    return {
        {"HKLM", products + packed + "\\SourceList", kNothing, products + packed, "", v32, true,
         "", ""},
        {"HKLM", products + packed + "\\SourceList", kNothing, products + packed + "\\SourceList",
         "", v32, true, "", ""},
        {"HKLM", products + packed, kNothing, products + packed, "", kRegistryView64, true, "",
         ""},
        {"HKLM", features + packed, kNothing, features + packed, "", v32, true, "", ""},
        {"HKLM", "SOFTWARE\\Wow6432Node\\Classes\\Installer\\Features\\" + packed, kNothing,
         "SOFTWARE\\Wow6432Node\\Classes\\Installer\\Features\\" + packed, "", kRegistryView64,
         true, "", ""},
        {"HKLM", products + packed.substr(1), kNothing, products + packed.substr(1), "", v32,
         false, classes, noCode},
        {"HKLM", products + packed + "0", kNothing, products + packed + "0", "", v32, false,
         classes, noCode},
        {"HKLM", products + packed.substr(1) + "G", kNothing, products + packed.substr(1) + "G",
         "", v32, false, classes, noCode},
        {"HKLM", products + packed, kNothing, kInstallerClasses + "Products", "", v32, false,
         classes, "Installer"},
        {"HKLM", products + packed, kNothing, "SOFTWARE\\Classes\\Installer", "", v32, false,
         classes, "Installer"},
        {"HKLM", upgradeCodes + shared, kProductValue, upgradeCodes + shared, "", v32, false,
         classes, sharedKey},
        {"HKLM", upgradeCodes + shared, kProductValue, upgradeCodes + shared, packed, v32, true,
         "", ""},
        {"HKLM", upgradeCodes + shared, kProductValue, upgradeCodes + shared, "Other", v32,
         false, "", ""},
        {"HKLM", upgradeCodes + shared + "\\Below", kProductValue,
         upgradeCodes + shared + "\\Below", packed, v32, false, "", ""},
        {"HKLM", upgradeCodes + "Family", kProductValue, upgradeCodes + "Family", packed, v32,
         false, "", ""},
        {"HKLM", machineUpgradeCodes + shared, kProductValue, machineUpgradeCodes + shared,
         packed, v32, true, "", ""},
        {"HKCU", "Software\\Microsoft\\Installer\\UpgradeCodes\\" + shared, kProductValue,
         "Software\\Microsoft\\Installer\\UpgradeCodes\\" + shared, packed, v32, true, "", ""},
        {"HKCU", userProducts + packed, kNothing, userProducts + packed, "", v32, true, "", ""},
        {"HKCU", userFeatures + packed, kNothing, userFeatures + packed, "", v32, true, "", ""},
        {"HKCU", userProducts + packed, kNothing, "Software\\Microsoft\\Installer\\Products", "",
         v32, false, userMicrosoft, ""},
        {"HKLM", kMachineUserData + "Products\\" + packed + "\\InstallProperties", kNothing,
         kMachineUserData + "Products\\" + packed, "", v32, true, "", ""},
        {"HKLM", kMachineUserData + "Products\\" + packed, kNothing,
         kMachineUserData + "Products", "", v32, false, kMicrosoft, ""},
        {"HKLM", components + shared, kProductValue, components + shared, "", v32, false,
         kMicrosoft, sharedKey},
        {"HKLM", components + shared, kProductValue, components + shared, packed,
         kRegistryView64, true, "", ""},
        {"HKLM", components + shared, kProductValue, components, "", v32, false, kMicrosoft, ""},
        {"HKCU", kApplication, kProductVerb, kApplication, "", v32, true, "", ""},
        {"HKCU", kApplication, kProductVerb, kApplication, "FriendlyAppName", v32, true, "", ""},
        {"HKCU", kApplication, kSystemVerb, kApplication, "", v32, false, userClasses,
         "notepad.exe"},
        {"HKCU", kApplication, kSystemVerb, kApplication, "FriendlyAppName", v32, false, "", ""},
        {"HKCU", kApplication, kSystemVerb, kApplication + "\\shell\\cvprint", "", v32, true, "",
         ""},
        {"HKCU", kApplication, kNoVerb, kApplication, "", v32, false, userClasses,
         "names no file of a product"},
        {"HKCU", kApplication, kProductVerb, kApplications, "", v32, false, userClasses,
         "Applications"},
    };
}

std::string WindowsFolder()
{
    char path[MAX_PATH];
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    // The length excludes the terminator. Zero means failure, and MAX_PATH or more means the
    // buffer was too small and holds no usable path, so a fixed folder is used instead.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : "C:\\windows";
}

// The case's key below the topmost of its keys that was missing, so that the case leaves the
// prefix's registry as it found it.
std::unique_ptr<ScratchKey> MakeNamed(HKEY root, const NamedCase &c, REGSAM sam)
{
    // Lengthens the prefix by one component per turn until it names a missing key or the path
    // ends. For Software\Classes\Applications\CvSample.exe with Applications missing, it stops
    // there: owner is Software\Classes\Applications and rest is CvSample.exe. With Applications
    // present, owner is the full path and rest is empty.
    size_t end = 0;
    do {
        end = c.made.find('\\', end + 1);
    } while (end != std::string::npos && KeyExists(root, c.made.substr(0, end), sam));
    const std::string owner = c.made.substr(0, end);
    const std::string rest = end == std::string::npos ? "" : c.made.substr(end + 1);
    std::unique_ptr<ScratchKey> made(new ScratchKey(root, owner, sam));
    // Turns a path relative to the case's key into one relative to owner. With rest
    // "CvSample.exe", "shell\open\command" becomes "CvSample.exe\shell\open\command" and ""
    // becomes "CvSample.exe"; with rest empty the path is returned as it is.
    auto below = [&rest](const std::string &key) {
        return rest.empty() ? key : key.empty() ? rest : rest + "\\" + key;
    };
    // Needed for kNothing, where no value is written that could bring the key into being.
    if (!rest.empty())
        made->MakeSubKey(rest);
    const std::string product = "\"" + ProductFile("Corvantis.exe") + "\" \"%1\"";
    switch (c.content) {
    case kNothing:
        break;
    case kProductVerb:
        made->SetString("", product, below("shell\\open\\command"));
        break;
    case kSystemVerb:
        // The open verb alone marks the application as the system's. The product's verb beside it
        // makes sure that one product path under the key is not enough to let the whole key go.
        made->SetString("", WindowsFolder() + "\\notepad.exe \"%1\"",
                        below("shell\\open\\command"));
        made->SetString("", product, below("shell\\cvprint\\command"));
        break;
    case kNoVerb:
        // The extension is the name of the value and its text is empty, so nothing under the key
        // points to a program.
        made->SetString(".cvs", "", below("SupportedTypes"));
        break;
    case kProductValue:
        // The value is matched by its name, the packed code. Returning here keeps FriendlyAppName,
        // which belongs to the Applications cases, out of a shared key.
        made->SetString(kPacked, "C?\\Program Files\\Corvantis\\Corvantis.exe", below(""));
        return made;
    }
    if (c.content != kNothing)
        made->SetString("FriendlyAppName", "Corvantis Sample", below(""));
    return made;
}

TEST(SystemKeys, RegistrationsToldByNameOrVerbsGoAndContainersAndSharedKeysStay)
{
    // A 32-bit process on 64-bit Windows needs this flag to reach the 64-bit view. Elsewhere 0 is
    // enough, since it means the process's own view.
    const REGSAM native = RunsUnderWow64() ? KEY_WOW64_64KEY : 0;
    for (const NamedCase &c : NamedCases()) {
        const std::string item = c.rootName + "\\" + c.item;
        SCOPED_TRACE(item + " " + c.value);
        // The table uses no roots besides HKLM and HKCU; a row with another one would end up in
        // HKCU here.
        HKEY root = c.rootName == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        REGSAM sam = c.view == kRegistryView64 ? native : 0;
        std::unique_ptr<ScratchKey> made = MakeNamed(root, c, sam);
        // Guards the checks below: a key that was never made would look like one that was removed.
        ASSERT_TRUE(KeyExists(root, c.made, sam));
        CUninstallOperations operations;
        if (!c.product) {
            operations.systemCalls.shDeleteKey = CountedDeleteKey;
            operations.systemCalls.regDeleteValue = CountedDeleteValue;
        }
        deletionAttempts = 0;
        TraceCapture trace;
        int result = c.value.empty()
                         ? operations.DelRegKey(item.c_str(), c.view)
                         : operations.DelRegValue(item.c_str(), c.value.c_str(), c.view);
        std::vector<std::string> lines = trace.Lines();
        if (c.product) {
            EXPECT_EQ(kResultDone, result);
            EXPECT_FALSE(c.value.empty() ? KeyExists(root, c.item, sam)
                                         : ValueExists(root, c.item, c.value, sam));
            // Removing a value must leave its key standing, because other products may still have
            // values in it.
            EXPECT_TRUE(c.value.empty() || KeyExists(root, c.item, sam));
            continue;
        }
        EXPECT_EQ(kResultRegPathIsRoot, result);
        EXPECT_EQ(0, deletionAttempts);
        // Unlike the helpers above, this check sits in the test body, so its failure ends the test
        // and the remaining rows are not run.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0u, lines[0].find("Refused to delete ")) << lines[0];
        if (!c.met.empty()) {
            EXPECT_EQ(" " + c.met, lines[0].substr(lines[0].size() - c.met.size() - 1));
        }
        if (!c.why.empty()) {
            EXPECT_NE(std::string::npos, lines[0].find(c.why)) << lines[0];
        }
    }
}

}  // namespace
