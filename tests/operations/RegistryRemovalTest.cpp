// Registry key and value removal against the real registry: parsing, roots, the service rule,
// the refusals and the log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::TraceCapture;
using testsupport::UniqueName;

namespace {

// A key made for one test with a subkey and a value below it, so that a removal must take a
// whole tree; removed again at the end.
class TestKey : public testsupport::ScratchKey {
public:
    // The base makes the key first, so the body can then hang Inner and its value Deep below it.
    TestKey(HKEY root, const std::string &path) : ScratchKey(root, path)
    {
        SetString("Deep", "x", "Inner");
    }
};

// Stand-ins for the two deletion calls where Wine would not refuse, and counters that show
// whether a deletion was asked for at all.
int shDeleteKeyCalls = 0;
// Both counters are shared by the whole file and nothing resets them between tests, so a test that
// reads one sets it to 0 first.
int regDeleteValueCalls = 0;
// Answers "access denied" rather than "not found", since the two lead to different results: 1004
// and 1000. Tests that expect no deletion call install it too, so that a call slipping through is
// counted and leaves the registry alone.
DWORD WINAPI RefuseKeyDeletion(HKEY, LPCSTR)
{
    ++shDeleteKeyCalls;
    return ERROR_ACCESS_DENIED;
}
// Removes nothing but reports success, which lets a test reach what DelRegKey does after a
// deletion with a key that cannot exist.
DWORD WINAPI PretendKeyDeleted(HKEY, LPCSTR)
{
    ++shDeleteKeyCalls;
    return ERROR_SUCCESS;
}
LONG WINAPI RefuseValueDeletion(HKEY, LPCSTR)
{
    ++regDeleteValueCalls;
    return ERROR_ACCESS_DENIED;
}

std::string Lower(std::string text)
{
    // tolower is defined only for EOF and values of unsigned char; a plain char may be negative,
    // hence the cast on the way in.
    for (char &c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// One path and what parsing it must give. The root and subKey of a row count only when result is
// 0, so the failing rows leave them null.
struct ParseCase {
    const char *keyPath;
    int result;
    HKEY root;
    const char *subKey;
};

TEST(ParseRegistryPath, RootNamesSeparatorsAndBlanks)
{
    // A path without any separator gives 1002 even when its root is known, as "HKLM" shows.
    // Otherwise the text before the first separator must equal a root name exactly, in upper case,
    // or the result is 1003: "HKLM \\A" fails on the blank and "HKEY_LOCAL_MACHINE_" on the extra
    // underscore. Leading blanks and tabs are dropped, trailing blanks stay, and each slash in the
    // subkey becomes a backslash.
    const ParseCase cases[] = {
        {"HKLM\\Software\\A", 0, HKEY_LOCAL_MACHINE, "Software\\A"},
        {"HKEY_LOCAL_MACHINE\\A", 0, HKEY_LOCAL_MACHINE, "A"},
        {"HKCC\\A", 0, HKEY_CURRENT_CONFIG, "A"},
        {"HKEY_CURRENT_CONFIG\\A", 0, HKEY_CURRENT_CONFIG, "A"},
        {"HKCR\\A", 0, HKEY_CLASSES_ROOT, "A"},
        {"HKEY_CLASSES_ROOT\\A", 0, HKEY_CLASSES_ROOT, "A"},
        {"HKCU\\A", 0, HKEY_CURRENT_USER, "A"},
        {"HKEY_CURRENT_USER\\A", 0, HKEY_CURRENT_USER, "A"},
        {"HKU\\A", 0, HKEY_USERS, "A"},
        {"HKEY_USERS\\A", 0, HKEY_USERS, "A"},
        {"HKCU/Software/A", 0, HKEY_CURRENT_USER, "Software\\A"},
        {"HKLM\\a/b\\c/", 0, HKEY_LOCAL_MACHINE, "a\\b\\c\\"},
        {" \t HKCU\\A  ", 0, HKEY_CURRENT_USER, "A  "},
        {"HKCU\\", 0, HKEY_CURRENT_USER, ""},
        {"HKLM", 1002, nullptr, nullptr},
        {"", 1002, nullptr, nullptr},
        {"  HKEY_USERS", 1002, nullptr, nullptr},
        {"hklm\\A", 1003, nullptr, nullptr},
        {"Hkcu\\A", 1003, nullptr, nullptr},
        {"HKLM \\A", 1003, nullptr, nullptr},
        {"HKEY_LOCAL_MACHINE_\\A", 1003, nullptr, nullptr},
        {"\\Software", 1003, nullptr, nullptr},
    };
    CUninstallOperations operations;
    for (const ParseCase &c : cases) {
        // Both outputs start afresh for each row, so a value left by the row before cannot satisfy
        // the checks.
        HKEY root = nullptr;
        // A filled string is needed for the "HKCU\\" row: its expected subkey is empty, and a
        // string that started empty would match even if the parser never wrote to it.
        std::string subKey = "untouched";
        int result = operations.ParseRegistryPath(c.keyPath, root, subKey);
        EXPECT_EQ(c.result, result) << c.keyPath;
        // Nothing is asserted about root and subKey after a failure, so callers have no promise
        // about what they hold then.
        if (c.result == 0) {
            EXPECT_EQ(c.root, root) << c.keyPath;
            EXPECT_EQ(c.subKey, subKey) << c.keyPath;
        }
    }
}

// The same key named twice: root and prefix say where the test makes it, keyPath how DelRegKey is
// told to find it. The unique name is appended directly to both strings, so each has to end where
// that name begins.
struct KeyCase {
    HKEY root;
    const char *prefix;   // where the key is made, below the root
    const char *keyPath;  // how the script names it, the unique name following
};

TEST(DelRegKey, DeletesTheKeyWithEverythingBelowItUnderEveryRootName)
{
    // Each root appears under its short and its long name. Slashes and leading blanks are mixed in
    // to show that they work through the whole deletion and not just in the parser.
    const KeyCase cases[] = {
        {HKEY_CURRENT_USER, "Software\\", "HKCU\\Software\\"},
        {HKEY_CURRENT_USER, "Software\\", "HKCU/Software/"},
        {HKEY_CURRENT_USER, "Software\\", "   HKEY_CURRENT_USER\\Software\\"},
        {HKEY_LOCAL_MACHINE, "Software\\", "HKLM\\Software\\"},
        {HKEY_LOCAL_MACHINE, "Software\\", "HKEY_LOCAL_MACHINE/Software\\"},
        {HKEY_USERS, ".DEFAULT\\Software\\", "HKU\\.DEFAULT\\Software\\"},
        {HKEY_USERS, ".DEFAULT\\Software\\", "HKEY_USERS\\.DEFAULT\\Software\\"},
        // Below the classes root a product's file type goes: one of the dotted ProgID form.
        {HKEY_CLASSES_ROOT, "Corvantis.", "HKCR\\Corvantis."},
        {HKEY_CLASSES_ROOT, "Corvantis.", "HKEY_CLASSES_ROOT\\Corvantis."},
        {HKEY_CURRENT_CONFIG, "Software\\", "HKCC\\Software\\"},
        {HKEY_CURRENT_CONFIG, "Software\\", "HKEY_CURRENT_CONFIG\\Software\\"},
    };
    for (const KeyCase &c : cases) {
        std::string name = UniqueName("UninstallRegKey");
        // TestKey brings the subkey Inner along. RegDeleteKey on the NT family refuses a key that
        // has subkeys, so a removal that did not go through the tree would fail in every row.
        TestKey key(c.root, c.prefix + name);
        ASSERT_TRUE(key.Created()) << c.keyPath;
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(0, operations.DelRegKey((c.keyPath + name).c_str())) << c.keyPath;
        EXPECT_FALSE(key.Exists()) << c.keyPath;
        EXPECT_EQ(0, operations.restartNeeded) << c.keyPath;
        // A successful deletion of an ordinary key is silent; the log gets a line only for a
        // service key or a failure.
        EXPECT_TRUE(trace.Lines().empty()) << c.keyPath;
    }
}

TEST(DelRegKey, UnknownRootOrMissingSeparatorRemovesNothing)
{
    std::string name = UniqueName("UninstallRegKey");
    TestKey key(HKEY_LOCAL_MACHINE, "Software\\" + name);
    ASSERT_TRUE(key.Created());
    // The 1003 rows log the root name as it was written, less the leading blanks: "
    // Hklm/Software/" is reported as Hklm. The 1002 rows log nothing; in "HKLM Software " a blank
    // stands where the separator belongs, so no root name can be split off.
    struct Case {
        std::string keyPath;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {"hklm\\Software\\" + name, 1003, {"Did not find root key hklm"}},
        {"  Hklm/Software/" + name, 1003, {"Did not find root key Hklm"}},
        {"HKLM", 1002, {}},
        {"HKLM Software " + name, 1002, {}},
    };
    for (const Case &c : cases) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.DelRegKey(c.keyPath.c_str())) << c.keyPath;
        EXPECT_EQ(c.lines, trace.Lines()) << c.keyPath;
        // One key serves all the rows, so it must outlive each of them.
        EXPECT_TRUE(key.Exists()) << c.keyPath;
    }
}

TEST(DelRegKey, MissingKeyGives1000AndLogsTheRootHandleAsSignedDecimal)
{
    std::string name = UniqueName("UninstallMissing");
    // The root is logged as a signed 32-bit number. HKEY_LOCAL_MACHINE is 0x80000002, or
    // 2147483650, and less 4294967296 that is -2147483646. The subkey follows in its parsed form,
    // so the slashes of the HKCU row come out as backslashes.
    struct Case {
        std::string keyPath;
        std::string line;
    } cases[] = {
        {"HKLM\\Software\\" + name, "Did not find key -2147483646 Software\\" + name},
        {"HKCU/Software/" + name, "Did not find key -2147483647 Software\\" + name},
        {"HKU\\" + name, "Did not find key -2147483645 " + name},
    };
    for (const Case &c : cases) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(1000, operations.DelRegKey(c.keyPath.c_str())) << c.keyPath;
        EXPECT_EQ(std::vector<std::string>{c.line}, trace.Lines()) << c.keyPath;
    }
}

TEST(DelRegKey, RefusedDeletionGives1004AndTheKeyStays)
{
    std::string name = UniqueName("UninstallRefused");
    TestKey key(HKEY_CURRENT_USER, "Software\\" + name);
    ASSERT_TRUE(key.Created());
    CUninstallOperations operations;
    operations.systemCalls.shDeleteKey = RefuseKeyDeletion;
    TraceCapture trace;
    EXPECT_EQ(1004, operations.DelRegKey(("HKCU/Software/" + name).c_str()));
    // This line names the subkey without its root, unlike the refusals for a whole root key, which
    // repeat the path as given.
    EXPECT_EQ(std::vector<std::string>{"Could not delete key Software\\" + name}, trace.Lines());
    EXPECT_TRUE(key.Exists());
    EXPECT_EQ(0, operations.restartNeeded);
}

// Here restartNeeded has two uses: it is the expected flag, and it decides whether the service
// line must appear in the log.
struct ServiceCase {
    const char *madeUnder;
    const char *keyPath;
    int restartNeeded;
};

TEST(DelRegKey, OnlyAKeyBelowTheCurrentServiceListNeedsARestart)
{
    // The rule goes by the path as spelled, after parsing. Case, slashes and a leading blank make
    // no difference, but a path through ControlSet001 does not count, even though
    // CurrentControlSet is normally a link to a numbered set.
    const ServiceCase cases[] = {
        {"SYSTEM\\ControlSet001\\Services\\", "HKLM\\SYSTEM\\ControlSet001\\Services\\", 0},
        {"SYSTEM\\CurrentControlSet\\Services\\", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\",
         1},
        {"SYSTEM\\CurrentControlSet\\Services\\",
         "HKEY_LOCAL_MACHINE/system/CURRENTCONTROLSET/services/", 1},
        {"SYSTEM\\CurrentControlSet\\Services\\", " HKLM\\SYSTEM\\CurrentControlSet\\Services\\",
         1},
    };
    for (const ServiceCase &c : cases) {
        std::string name = UniqueName("UninstallDrv");
        TestKey key(HKEY_LOCAL_MACHINE, c.madeUnder + name);
        ASSERT_TRUE(key.Created()) << c.keyPath;
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(0, operations.DelRegKey((c.keyPath + name).c_str())) << c.keyPath;
        EXPECT_FALSE(key.Exists()) << c.keyPath;
        EXPECT_EQ(c.restartNeeded, operations.restartNeeded) << c.keyPath;
        // The service line shows the subkey in lower case, the unique name included, which is why
        // the expected name goes through Lower.
        std::vector<std::string> expected;
        if (c.restartNeeded)
            expected.push_back("We have a service: system\\currentcontrolset\\services\\" +
                               Lower(name));
        EXPECT_EQ(expected, trace.Lines()) << c.keyPath;
    }
}

TEST(DelRegKey, MissingServiceKeyLeavesTheRestartFlagAlone)
{
    CUninstallOperations operations;
    std::string name = UniqueName("UninstallNoDrv");
    // The path fits the service rule, so only the failed deletion can keep the flag at 0: it is
    // raised for a service key that was really removed, not for one that was merely named.
    EXPECT_EQ(1000, operations.DelRegKey(
                        ("HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name).c_str()));
    EXPECT_EQ(0, operations.restartNeeded);
}

TEST(DelRegKey, RestartFlagOnceSetIsNeverReset)
{
    std::string name = UniqueName("UninstallRegKey");
    TestKey key(HKEY_CURRENT_USER, "Software\\" + name);
    ASSERT_TRUE(key.Created());
    CUninstallOperations operations;
    // Stands for a service key deleted earlier through the same object. A later ordinary deletion
    // must leave the 1 alone, or the need for a restart would be lost.
    operations.restartNeeded = 1;
    EXPECT_EQ(0, operations.DelRegKey(("HKCU\\Software\\" + name).c_str()));
    EXPECT_EQ(1, operations.restartNeeded);
}

TEST(DelRegKey, TwoThousandCharacterPathIsHandledWhole)
{
    std::string name = std::string(2000, 'Q');
    CUninstallOperations operations;
    TraceCapture trace;
    // The real registry refuses names this long; the deletion stand-in accepts them, so the
    // whole path reaches the service rule and the log.
    operations.systemCalls.shDeleteKey = PretendKeyDeleted;
    shDeleteKeyCalls = 0;
    EXPECT_EQ(0, operations.DelRegKey(
                     ("HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name).c_str()));
    EXPECT_EQ(1, shDeleteKeyCalls);
    EXPECT_EQ(1, operations.restartNeeded);
    std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(1u, lines.size());
    // The fixed text takes 53 characters, so 970 of the 2000 letters fit into the 1023 bytes that
    // are kept.
    std::string expected = "We have a service: system\\currentcontrolset\\services\\" +
                           std::string(2000, 'q');
    // The log keeps the first 1023 bytes of a message.
    EXPECT_EQ(expected.substr(0, 1023), lines[0]);

    CUninstallOperations real;
    TraceCapture realTrace;
    const int result = real.DelRegKey(("HKCU\\Software\\" + name).c_str());
    // The registry takes no key name this long and says so with an error other than "not
    // found": a refusal, logged with the path cut where the log cuts.
    EXPECT_EQ(1004, result);
    // Here the fixed text takes 30 characters and 993 letters remain. They stay in upper case,
    // since only the service line is lowered.
    std::string refused = "Could not delete key Software\\" + name;
    EXPECT_EQ(std::vector<std::string>{refused.substr(0, 1023)}, realTrace.Lines());
}

TEST(DelRegValue, DeletesOneValueOrTheDefaultValue)
{
    std::string name = UniqueName("UninstallRegValue");
    // An empty valueName means the default value of the key, not "no value" and not "all values".
    struct Case {
        std::string keyPath;
        const char *valueName;
    } cases[] = {
        {"HKCU\\Software\\" + name, "Named"},
        {"HKCU/Software/" + name, "Named"},
        {"  HKEY_CURRENT_USER\\Software\\" + name, "Named"},
        {"HKCU\\Software\\" + name, ""},
    };
    for (const Case &c : cases) {
        // Made anew in each pass, because the row before has removed one of the values.
        TestKey key(HKEY_CURRENT_USER, "Software\\" + name);
        ASSERT_TRUE(key.Created());
        key.SetString("Named", "one");
        key.SetString("", "default");
        key.SetString("Other", "two");
        // The value that must survive is the opposite one: the default value when "Named" is
        // deleted, and "Named" when the default value is. An empty name mistaken for something
        // else would show here.
        const char *kept = c.valueName[0] != '\0' ? "" : "Named";
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(0, operations.DelRegValue(c.keyPath.c_str(), c.valueName)) << c.keyPath;
        EXPECT_FALSE(key.HasValue(c.valueName)) << c.keyPath << " " << c.valueName;
        EXPECT_TRUE(key.HasValue(kept)) << c.keyPath;
        EXPECT_TRUE(key.HasValue("Other")) << c.keyPath;
        EXPECT_TRUE(key.Exists()) << c.keyPath;
        EXPECT_TRUE(trace.Lines().empty()) << c.keyPath;
    }
}

TEST(DelRegValue, FailuresGiveTheirCodesAndLogNothing)
{
    std::string name = UniqueName("UninstallRegValue");
    TestKey key(HKEY_LOCAL_MACHINE, "Software\\" + name);
    ASSERT_TRUE(key.Created());
    key.SetString("Kept", "x");
    // The rows below keep only a pointer to this text, so it has to be declared before them and
    // outlive the loop.
    const std::string longText(2000, 'V');
    // A key that cannot be opened gives 1000 and a value that cannot be deleted 1005. The two
    // Missing rows differ in kind: the first names a sibling of the key, the second a child. An
    // overlong key path also gives 1000 here, where DelRegKey answers 1004, and the wrong root
    // name is not logged as it is there.
    struct Case {
        std::string keyPath;
        const char *valueName;
        int result;
    } cases[] = {
        {"HKLM\\Software\\" + name, "Absent", 1005},
        {"HKLM\\Software\\" + name + "Missing", "Kept", 1000},
        {"HKLM\\Software\\" + name + "\\Missing", "Kept", 1000},
        {"hklm\\Software\\" + name, "Kept", 1003},
        {"HKLM", "Kept", 1002},
        {"HKLM\\Software\\" + name, longText.c_str(), 1005},
        {"HKLM\\Software\\" + longText, "Kept", 1000},
    };
    for (const Case &c : cases) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.DelRegValue(c.keyPath.c_str(), c.valueName)) << c.keyPath;
        EXPECT_TRUE(trace.Lines().empty()) << c.keyPath;
        EXPECT_TRUE(key.HasValue("Kept")) << c.keyPath;
    }
}

TEST(DelRegValue, RefusedDeletionGives1005AndTheValueStays)
{
    std::string name = UniqueName("UninstallRegValue");
    TestKey key(HKEY_CURRENT_USER, "Software\\" + name);
    ASSERT_TRUE(key.Created());
    key.SetString("Guarded", "x");
    CUninstallOperations operations;
    operations.systemCalls.regDeleteValue = RefuseValueDeletion;
    regDeleteValueCalls = 0;
    EXPECT_EQ(1005, operations.DelRegValue(("HKCU\\Software\\" + name).c_str(), "Guarded"));
    // An absent value gives 1005 as well, so the count is what proves that the result came from
    // the refused call.
    EXPECT_EQ(1, regDeleteValueCalls);
    EXPECT_TRUE(key.HasValue("Guarded"));
}

TEST(DelRegKeyIfEmpty, GoesOnlyWithoutSubkeysAndValues)
{
    // For subKey and valueName null means "make none", while an empty valueName sets the default
    // value, which counts as a value like any other. The held texts also fix the wording: "1
    // subkey" but "0 subkeys".
    const struct {
        const char *what;
        const char *subKey;     // made below the key, when given
        const char *valueName;  // set on the key, when given ("" is its default value)
        int result;
        const char *held;       // what the log says it holds
    } cases[] = {
        {"empty", nullptr, nullptr, 0, nullptr},
        {"with an empty subkey", "Other Product", nullptr, 1031, "1 subkey and 0 values"},
        {"with a value", nullptr, "Language", 1031, "0 subkeys and 1 value"},
        {"with its default value only", nullptr, "", 1031, "0 subkeys and 1 value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = UniqueName("UninstallIfEmpty");
        // A plain ScratchKey, because TestKey would add its Inner subkey and no row could then be
        // empty.
        testsupport::ScratchKey key(HKEY_CURRENT_USER, "Software\\" + name);
        ASSERT_TRUE(key.Created());
        if (c.subKey != nullptr)
            key.MakeSubKey(c.subKey);
        if (c.valueName != nullptr)
            key.SetString(c.valueName, "kept");
        std::string keyPath = "HKCU\\Software\\" + name;
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.DelRegKeyIfEmpty(keyPath.c_str()));
        // The key may be gone only when the result is 0; with 1031 it must still be there, along
        // with what it holds.
        EXPECT_EQ(c.result != 0, key.Exists());
        if (c.subKey != nullptr) {
            EXPECT_TRUE(testsupport::KeyExists(HKEY_CURRENT_USER,
                                               "Software\\" + name + "\\" + c.subKey));
        }
        if (c.valueName != nullptr) {
            EXPECT_TRUE(key.HasValue(c.valueName));
        }
        std::vector<std::string> expected;
        if (c.held != nullptr)
            expected.push_back("Keeping key " + keyPath + ": not empty: it holds " + c.held);
        EXPECT_EQ(expected, trace.Lines());
    }
}

TEST(DelRegKeyIfEmpty, MissingKeysAndRootsAreAsForAWholeKey)
{
    std::string name = UniqueName("UninstallIfEmptyMissing");
    // One object and one trace serve all three calls, so the log is compared as a whole and in the
    // order of the calls.
    CUninstallOperations operations;
    operations.systemCalls.shDeleteKey = RefuseKeyDeletion;
    shDeleteKeyCalls = 0;
    TraceCapture trace;
    EXPECT_EQ(1000, operations.DelRegKeyIfEmpty(("HKLM\\Software\\" + name).c_str()));
    EXPECT_EQ(1020, operations.DelRegKeyIfEmpty("HKCU\\"));
    EXPECT_EQ(1003, operations.DelRegKeyIfEmpty(("hkcu\\Software\\" + name).c_str()));
    EXPECT_EQ(0, shDeleteKeyCalls);
    EXPECT_EQ((std::vector<std::string>{"Did not find key -2147483646 Software\\" + name,
                                        "Refused to delete a whole root key: HKCU\\",
                                        "Did not find root key hkcu"}),
              trace.Lines());
}

TEST(RegistryRemoval, PathNamingAWholeRootIsRefused)
{
    // Only separators follow the root name here. ParseRegistryPath accepts such a path, giving 0
    // and an empty subkey for "HKCU\\", so the refusal has to come after parsing: an empty subkey
    // stands for the root itself.
    const char *cases[] = {"HKCU\\", "HKCU/", "HKLM\\\\\\", " HKEY_USERS//\\", "HKCR\\"};
    for (const char *keyPath : cases) {
        CUninstallOperations operations;
        operations.systemCalls.shDeleteKey = RefuseKeyDeletion;
        operations.systemCalls.regDeleteValue = RefuseValueDeletion;
        shDeleteKeyCalls = 0;
        regDeleteValueCalls = 0;
        TraceCapture trace;
        EXPECT_EQ(1020, operations.DelRegKey(keyPath)) << keyPath;
        EXPECT_EQ(1020, operations.DelRegValue(keyPath, "")) << keyPath;
        EXPECT_EQ(1020, operations.DelRegValue(keyPath, "Named")) << keyPath;
        EXPECT_EQ(0, shDeleteKeyCalls) << keyPath;
        EXPECT_EQ(0, regDeleteValueCalls) << keyPath;
        // One line for each of the three calls, in their order. The path is repeated exactly as
        // given, with its leading blank and mixed separators.
        std::vector<std::string> expected = {
            std::string("Refused to delete a whole root key: ") + keyPath,
            std::string("Refused to delete a value of a whole root key: ") + keyPath,
            std::string("Refused to delete a value of a whole root key: ") + keyPath,
        };
        EXPECT_EQ(expected, trace.Lines()) << keyPath;
    }
}
