// A value item with key_if_empty="yes" takes its key with it once the key holds nothing, where
// the key rules let an empty key go: a product's own key, and a key Windows Installer shares
// named by a packed code. A key holding anything else, or one the rules keep, stays and its own
// report says why; without the flag only the value goes, as it always did.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KeyRules.h"
#include "TestSupport.h"
#include "UninstallOperations.h"
#include "Wow64.h"

using testsupport::KeyExists;
using testsupport::ScratchKey;
using testsupport::UniqueName;
using testsupport::ValueExists;

namespace {

const char kVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

// A packed code no other test or product uses.
std::string UniquePacked()
{
    static unsigned counter = 0;
    char text[33];
    snprintf(text, sizeof text, "%08lX%08lX%08X0C0FFEE0", GetCurrentProcessId(), GetTickCount(),
             ++counter);
    return text;
}

enum Place {
    kUpgradeCodes,        // the machine's classes, an upgrade family named by a packed code
    kMachineUpgradeCodes, // the same below CurrentVersion
    kComponents,          // a component of the machine's own account
    kFamilyByName,        // below UpgradeCodes, named by no packed code
    kProductKey,          // a product's own key, outside the system's subtrees
    kRunKey,              // the machine's Run key, the system's own
};

enum Content {
    kProductValueOnly,
    kOtherProductToo,  // another product's packed-code value beside the product's
    kSubKeyToo,
    kDefaultValueToo,
    kProductValueGone, // the key is there and empty: a run that removed the value before
    kNoKey,            // neither key nor value
};

struct LeftEmptyCase {
    const char *what;
    Place place;
    Content content;
    const char *flag;
    bool view64;
    bool valueGone;
    bool keyGone;
    // Each report of the item: its kind and outcome; the key's reason, where one is said.
    std::vector<std::string> reports;
    const char *keptWhy;
};

std::vector<LeftEmptyCase> Cases()
{
    const char *held1 = "not empty: it holds 0 subkeys and 1 value";
    return {
        {"upgrade code, only the product's value", kUpgradeCodes, kProductValueOnly, "yes",
         false, true, true, {"value removed", "key removed"}, ""},
        {"upgrade code, in any case", kUpgradeCodes, kProductValueOnly, "YES", false, true, true,
         {"value removed", "key removed"}, ""},
        {"upgrade code, another product's value", kUpgradeCodes, kOtherProductToo, "yes", false,
         true, false, {"value removed", "key kept"}, held1},
        {"upgrade code below CurrentVersion", kMachineUpgradeCodes, kProductValueOnly, "yes",
         false, true, true, {"value removed", "key removed"}, ""},
        {"component, 64-bit view", kComponents, kProductValueOnly, "yes", true, true, true,
         {"value removed", "key removed"}, ""},
        {"component, a subkey", kComponents, kSubKeyToo, "yes", false, true, false,
         {"value removed", "key kept"}, "not empty: it holds 1 subkey and 0 values"},
        {"component, a default value", kComponents, kDefaultValueToo, "yes", false, true, false,
         {"value removed", "key kept"}, held1},
        {"upgrade code, the flag absent", kUpgradeCodes, kProductValueOnly, "", false, true,
         false, {"value removed"}, ""},
        {"upgrade code, the flag no", kUpgradeCodes, kProductValueOnly, "no", false, true, false,
         {"value removed"}, ""},
        {"upgrade code, the flag neither", kUpgradeCodes, kProductValueOnly, "maybe", false,
         true, false, {"value removed"}, ""},
        {"upgrade code, the value gone before", kUpgradeCodes, kProductValueGone, "yes", false,
         true, true, {"value not found", "key removed"}, ""},
        {"upgrade code, nothing there", kUpgradeCodes, kNoKey, "yes", false, true, true,
         {"value not found"}, ""},
        {"a family by name", kFamilyByName, kProductValueOnly, "yes", false, false, false,
         {"value refused"}, ""},
        {"a product's own key", kProductKey, kProductValueOnly, "yes", false, true, true,
         {"value removed", "key removed"}, ""},
        {"a product's own key, the flag absent", kProductKey, kProductValueOnly, "", false, true,
         false, {"value removed"}, ""},
        {"the Run key", kRunKey, kProductValueOnly, "yes", false, true, false,
         {"value removed", "key kept"}, "it is or holds the protected key"},
        {"the Run key, 64-bit view", kRunKey, kProductValueOnly, "yes", true, true, false,
         {"value removed", "key kept"}, "it is or holds the protected key"},
    };
}

std::string Words(const ItemReport &report)
{
    static const char *const kOutcomes[] = {"removed", "at restart", "not found", "refused",
                                            "failed",  "carried out", "kept"};
    std::string kind = report.kind == kTargetValue ? "value"
                       : report.kind == kTargetKey ? "key"
                                                   : "other";
    return kind + " " + kOutcomes[report.outcome];
}

class CReports : public IItemObserver {
public:
    void OnItem(const ItemReport &report) override { items.push_back(report); }
    std::vector<ItemReport> items;
};

// The case's key, made below the topmost key that was missing, which goes again at the end; a
// key that was there before (the Run key) keeps everything but the case's own value.
class CCaseKey {
public:
    CCaseKey(HKEY root, const std::string &key, REGSAM view)
        : root_(root), key_(key), view_(view),
          owner_(testsupport::ScratchKeyFromMissing(root, key, view))
    {
    }
    ~CCaseKey()
    {
        HKEY key = nullptr;
        if (values_.empty() ||
            RegOpenKeyExA(root_, key_.c_str(), 0, KEY_SET_VALUE | view_, &key) != ERROR_SUCCESS)
            return;
        for (const std::string &name : values_)
            RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
    }
    CCaseKey(const CCaseKey &) = delete;
    CCaseKey &operator=(const CCaseKey &) = delete;

    // Nothing of the case's key is left, only the keys above it that were there before.
    void Remove() const
    {
        if (owner_ != nullptr)
            owner_->Delete();
    }
    void Make() const
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | view_, nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    void Set(const std::string &name, const std::string &text, const std::string &below = "")
    {
        HKEY key = nullptr;
        std::string path = below.empty() ? key_ : key_ + "\\" + below;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | view_, nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                                reinterpret_cast<const BYTE *>(text.c_str()),
                                                static_cast<DWORD>(text.size() + 1)));
        RegCloseKey(key);
        if (owner_ == nullptr && below.empty())
            values_.push_back(name);
    }

private:
    HKEY root_;
    std::string key_;
    REGSAM view_;
    std::unique_ptr<ScratchKey> owner_;
    std::vector<std::string> values_;
};

struct PlaceKey {
    HKEY root;
    std::string rootName;
    std::string key;
};

PlaceKey KeyAt(Place place)
{
    switch (place) {
    case kUpgradeCodes:
        return {HKEY_LOCAL_MACHINE, "HKLM",
                "SOFTWARE\\Classes\\Installer\\UpgradeCodes\\" + UniquePacked()};
    case kMachineUpgradeCodes:
        return {HKEY_LOCAL_MACHINE, "HKLM",
                kVersion + std::string("Installer\\UpgradeCodes\\") + UniquePacked()};
    case kComponents:
        return {HKEY_LOCAL_MACHINE, "HKLM",
                kVersion + std::string("Installer\\UserData\\S-1-5-18\\Components\\") +
                    UniquePacked()};
    case kFamilyByName:
        return {HKEY_LOCAL_MACHINE, "HKLM",
                "SOFTWARE\\Classes\\Installer\\UpgradeCodes\\" + UniqueName("Family")};
    case kProductKey:
        return {HKEY_CURRENT_USER, "HKCU", "Software\\" + UniqueName("Corvantis")};
    case kRunKey:
        break;
    }
    return {HKEY_LOCAL_MACHINE, "HKLM", kVersion + std::string("Run")};
}

TEST(KeyLeftEmpty, TheKeyGoesWithTheValueOnlyWhenNothingElseHoldsItAndTheRulesLetItGo)
{
    const REGSAM native = RunsUnderWow64() ? KEY_WOW64_64KEY : 0;
    for (const LeftEmptyCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        PlaceKey place = KeyAt(c.place);
        REGSAM sam = c.view64 ? native : 0;
        // The product's value is named by its packed code where the key is a shared one.
        std::string value = c.place == kRunKey ? UniqueName("CorvantisAgent") : UniquePacked();
        CCaseKey key(place.root, place.key, sam);
        if (c.content == kNoKey)
            key.Remove();
        else
            key.Make();
        if (c.content != kProductValueGone && c.content != kNoKey)
            key.Set(value, "C:\\Program Files\\Corvantis\\Corvantis.exe");
        if (c.content == kOtherProductToo)
            key.Set(UniquePacked(), "C:\\Program Files\\Other\\Other.exe");
        if (c.content == kSubKeyToo)
            key.Set("", "x", "Below");
        if (c.content == kDefaultValueToo)
            key.Set("", "x");

        CUninstallOperations operations;
        CReports reports;
        operations.AddObserver(&reports);
        OperationRequest request;
        request.first = place.rootName + "\\" + place.key;
        request.second = value;
        request.view = c.view64 ? "64" : "";
        request.keyIfEmpty = c.flag;
        operations.ExecuteOperation("del_regvalue", request);
        operations.RemoveObserver(&reports);

        EXPECT_EQ(c.valueGone, !ValueExists(place.root, place.key, value, sam));
        EXPECT_EQ(c.keyGone, !KeyExists(place.root, place.key, sam));
        std::vector<std::string> said;
        for (const ItemReport &report : reports.items)
            said.push_back(Words(report));
        EXPECT_EQ(c.reports, said);
        if (reports.items.size() < 2)
            continue;
        const ItemReport &keyReport = reports.items[1];
        EXPECT_EQ(request.first, keyReport.target);
        EXPECT_EQ("del_regvalue", keyReport.opCode);
        EXPECT_EQ(c.view64 ? kRegistryView64 : kRegistryView32, keyReport.view);
        EXPECT_NE(std::string::npos, keyReport.decisive.reason.find(c.keptWhy))
            << keyReport.decisive.reason;
        // A key a rule keeps names the key the rule met, as a refusal does.
        EXPECT_EQ(c.place == kRunKey, !keyReport.decisive.protectedTarget.empty());
    }
}

// What the rules let go once it is empty, asked without making the key: the shared key itself and
// a product's key; never a container, a key below a shared one, one named by no packed code, or
// a protected key.
TEST(KeyLeftEmpty, OnlyTheSharedKeyItselfIsAddedToWhatTheRulesLetGo)
{
    // Below the Microsoft key, where these rules read nothing of the machine they run on.
    const std::string code = "6B2E0C1A4D7E5F3B8C9A0D1E2F3A4B5C";
    const std::string codes = kVersion + std::string("Installer\\UpgradeCodes");
    const std::string account = kVersion + std::string("Installer\\UserData\\S-1-5-18");
    const struct {
        HKEY root;
        std::string subKey;
        bool goesEmpty;
        bool goesWhole;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, codes + "\\" + code, true, false},
        {HKEY_LOCAL_MACHINE, account + "\\Components\\" + code, true, false},
        {HKEY_CURRENT_USER, "Software\\Microsoft\\Installer\\UpgradeCodes\\" + code, true,
         false},
        {HKEY_CURRENT_USER, "Software\\" + UniqueName("Corvantis"), true, true},
        {HKEY_LOCAL_MACHINE, codes, false, false},
        {HKEY_LOCAL_MACHINE, kVersion + std::string("Installer"), false, false},
        {HKEY_LOCAL_MACHINE, account + "\\Components", false, false},
        {HKEY_LOCAL_MACHINE, account, false, false},
        {HKEY_LOCAL_MACHINE, codes + "\\" + code + "\\Below", false, false},
        {HKEY_LOCAL_MACHINE, codes + "\\Family", false, false},
        {HKEY_LOCAL_MACHINE, codes + "\\" + code.substr(1), false, false},
        {HKEY_LOCAL_MACHINE, kVersion + std::string("Run"), false, false},
    };
    CUninstallOperations operations;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subKey);
        PathRefusal empty = EmptyKeyRefusal(operations, c.root, c.subKey, 0);
        EXPECT_EQ(c.goesEmpty, !empty.Refused()) << empty.Text();
        PathRefusal whole = KeyRefusal(operations, c.root, c.subKey, 0);
        EXPECT_EQ(c.goesWhole, !whole.Refused()) << whole.Text();
    }
}

}  // namespace
