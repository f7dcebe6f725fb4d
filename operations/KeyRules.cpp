// Default deny below the system's own subtrees: a key there goes only where products register
// their own keys, and only when what it names says it is a product's.
#include "KeyRules.h"

#include <cstring>

#include "ProtectedKeys.h"
#include "RegistrationPoints.h"
#include "SystemKeyPlaces.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

enum PointTell {
    kAnyEntry,          // nothing but the product writes such a key
    kServiceTell,       // by the image the service manager starts
    kEventSourceTell,   // by the message files the event viewer loads
    kAppPathTell,       // by the program the shell starts
    kNotifyTell,        // by the library Winlogon loads
    kClassByNameTell,   // by the COM class the key is named by
    kClassByValueTell,  // by the COM class the key names as its value
    kApplicationTell,   // by the programs its verbs run
    kPackedCodeTell,    // by its name: Windows Installer's packed code of one product
    kSharedTell,        // never: each product's value in it is that product's, named by its code
};

// The places below the system's subtrees where products put keys of their own. The last name
// of each is the product's key; everything below it is the product's as well. A shared key is
// no product's; only the values it holds for each product are.
struct RegistrationPoint {
    SystemSubtree subtree;
    const char *pattern;  // lower case, "*" for any name
    PointTell tell;
};

const RegistrationPoint kPoints[] = {
    // Each product's entry in the list of installed programs.
    {kInMicrosoftKeys, "windows\\currentversion\\uninstall\\*", kAnyEntry},
    // How the shell finds a program by its bare name.
    {kInMicrosoftKeys, "windows\\currentversion\\app paths\\*", kAppPathTell},
    // Add-ons of Internet Explorer and the shell's icon overlays and namespaces.
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\browser helper objects\\*",
     kClassByNameTell},
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\shelliconoverlayidentifiers\\*",
     kClassByValueTell},
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\desktop\\namespace\\*",
     kClassByNameTell},
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\mycomputer\\namespace\\*",
     kClassByNameTell},
    // Log-on notification packages of the NT family before Vista.
    {kInMicrosoftKeys, "windows nt\\currentversion\\winlogon\\notify\\*", kNotifyTell},
    // Services and drivers, and the sources each event log names its entries by.
    {kInControlSet, "services\\*", kServiceTell},
    {kInControlSet, "services\\eventlog\\*\\*", kEventSourceTell},
    // What the shell's "Open with" knows of a program.
    {kInClasses, "applications\\*", kApplicationTell},
    // Windows Installer's registration of one product: machine-wide in the classes, the
    // account's own for a per-user install, and the product's state for each account.
    {kInClasses, "installer\\products\\*", kPackedCodeTell},
    {kInClasses, "installer\\features\\*", kPackedCodeTell},
    {kInMicrosoftKeys, "installer\\products\\*", kPackedCodeTell},
    {kInMicrosoftKeys, "installer\\features\\*", kPackedCodeTell},
    {kInMicrosoftKeys, "windows\\currentversion\\installer\\userdata\\*\\products\\*",
     kPackedCodeTell},
    // What Windows Installer shares between products: the family an upgrade code names, and
    // each component with every product that installs it.
    {kInClasses, "installer\\upgradecodes\\*", kSharedTell},
    {kInMicrosoftKeys, "installer\\upgradecodes\\*", kSharedTell},
    {kInMicrosoftKeys, "windows\\currentversion\\installer\\upgradecodes\\*", kSharedTell},
    {kInMicrosoftKeys, "windows\\currentversion\\installer\\userdata\\*\\components\\*",
     kSharedTell},
};

// Below the classes root, the lists whose entries name no file a product could be told by.
const char *const kClassLists[] = {"typelib", "interface", "appid"};

Registration System(const std::string &why)
{
    Registration registration;
    registration.why = why;
    return registration;
}

// The deepest registration point the key lies at or below, and how many names it takes.
const RegistrationPoint *PointOf(const KeyPlace &place, size_t &length)
{
    const RegistrationPoint *best = nullptr;
    length = 0;
    for (const RegistrationPoint &point : kPoints) {
        if (point.subtree != place.subtree)
            continue;
        std::vector<std::string> pattern = KeyNames(point.pattern);
        if (pattern.size() > place.lowered.size() || pattern.size() <= length)
            continue;
        bool matches = true;
        for (size_t i = 0; i < pattern.size() && matches; ++i)
            matches = pattern[i] == "*" || pattern[i] == place.lowered[i];
        if (matches) {
            best = &point;
            length = pattern.size();
        }
    }
    return best;
}

// Where the classes of the same hive and view lie, for a key of its Microsoft subtree.
std::string ClassesBeside(const KeyPlace &place)
{
    const size_t microsoft = strlen("Microsoft\\");
    return place.readPrefix.substr(0, place.readPrefix.size() - microsoft) + "Classes\\";
}

Registration AtPoint(const KeyPlace &place, REGSAM view)
{
    size_t length = 0;
    const RegistrationPoint *point = PointOf(place, length);
    if (point == nullptr)
        return System("");
    CRegistrationReader reader(place.readRoot, view);
    std::string key = place.Below(length);
    const std::string &name = place.names[length - 1];
    switch (point->tell) {
    case kAnyEntry:
        break;
    case kServiceTell:
        return reader.Service(key, name);
    case kEventSourceTell:
        return reader.EventSource(key);
    case kAppPathTell:
        return reader.AppPath(key);
    case kNotifyTell:
        return reader.Notification(key);
    case kClassByNameTell:
        return reader.Class(ClassesBeside(place), name);
    case kClassByValueTell:
        return reader.Handler(ClassesBeside(place), key, name);
    case kApplicationTell:
        return reader.Application(key, name);
    case kPackedCodeTell:
        if (!IsPackedCode(name))
            return System("the key " + name + " names no product by its packed code");
        break;
    case kSharedTell:
        return System("every product that shares the key " + name + " keeps a value in it");
    }
    Registration registration;
    registration.product = true;
    return registration;
}

bool IsClassList(const std::string &lowered)
{
    for (const char *list : kClassLists)
        if (lowered == list)
            return true;
    return false;
}

// A key Windows Installer shares, itself and not a key below it or a container above it, named
// by a packed code as every such key is.
bool IsSharedKey(const KeyPlace &place)
{
    size_t length = 0;
    const RegistrationPoint *point = PointOf(place, length);
    return point != nullptr && point->tell == kSharedTell && length == place.names.size() &&
           IsPackedCode(place.names.back());
}

// A product's value in a key Windows Installer shares: named by the product's packed code, in the
// shared key itself and not below it.
bool IsSharedKeysProductValue(const KeyPlace &place, const std::string &value)
{
    return IsSharedKey(place) && IsPackedCode(value);
}

// A class, file type or extension is judged as a whole; where it is the system's, a shell
// extension or verb a product added to it is judged by itself.
Registration InClasses(const KeyPlace &place, REGSAM view)
{
    const std::vector<std::string> &names = place.names;
    const std::vector<std::string> &lowered = place.lowered;
    if (names.empty())
        return System("");
    CRegistrationReader reader(place.readRoot, view);
    const std::string &base = place.readPrefix;
    if (lowered[0] == "clsid")
        return names.size() < 2 ? System("") : reader.Class(base, names[1]);
    Registration own = IsClassList(lowered[0])  ? System("")
                       : names[0][0] == '.'     ? reader.Extension(base, names[0])
                                                : reader.ProgId(base, names[0]);
    if (own.product)
        return own;
    for (size_t i = 1; i < names.size(); ++i) {
        if (lowered[i] == "shellex" && i + 2 < names.size())
            return reader.Handler(base, place.Below(i + 3), names[i + 2]);
        if (lowered[i] == "shell" && i + 1 < names.size())
            return reader.Verb(place.Below(i + 2));
    }
    return own;
}

// A point in the classes only adds a product's keys to what the classes' own judgment allows:
// a verb a product added to the system's program still goes by itself. Where both say the
// system's, the point tells why more closely.
Registration InClassesOrAtPoint(const KeyPlace &place, REGSAM view)
{
    size_t length = 0;
    if (PointOf(place, length) == nullptr)
        return InClasses(place, view);
    Registration point = AtPoint(place, view);
    if (point.product)
        return point;
    Registration classes = InClasses(place, view);
    return classes.product ? classes : point;
}

Registration Judged(const KeyPlace &place, REGSAM view)
{
    switch (place.subtree) {
    case kOutsideSystemKeys: {
        Registration outside;
        outside.product = true;
        return outside;
    }
    case kInSystemOnly:
        return System("");
    case kInClasses:
        return InClassesOrAtPoint(place, view);
    case kInMicrosoftKeys:
    case kInControlSet:
        break;
    }
    return AtPoint(place, view);
}

// The root as the tables name it: another user's hive is that user's HKCU.
HKEY LabelOf(CUninstallOperations &operations, HKEY root)
{
    const UserProfile *user = operations.userProfile;
    return user != nullptr && root == user->hive ? HKEY_CURRENT_USER : root;
}

// Why the key at the place, judged so, may not be removed; nothing when it is a product's.
PathRefusal RefusalAt(const KeyPlace &place, const Registration &registration)
{
    if (registration.product)
        return PathRefusal();
    PathRefusal refusal;
    refusal.met = place.shown;
    refusal.reason = registration.why.empty()
                         ? "no product registers a key of its own there, below the system's key"
                         : registration.why + ", so it is the system's own, below the key";
    return refusal;
}

// empty: the key holds nothing. Once it holds no product's value a shared key is nobody's, and
// Windows Installer makes it again for the next product that needs it.
PathRefusal RuledKey(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                     REGSAM view, bool empty)
{
    HKEY label = LabelOf(operations, root);
    std::string met = operations.ProtectedKeys().Met(label, subKey);
    if (!met.empty())
        return PathRefusal{"it is or holds the protected key", met};
    KeyPlace place = LocateKey(label, root, subKey);
    if (empty && IsSharedKey(place))
        return PathRefusal();
    return RefusalAt(place, Judged(place, view));
}

}  // namespace

REGSAM RuleView(RegistryView view)
{
    return view == kRegistryView64 && RunsUnderWow64() ? KEY_WOW64_64KEY : 0;
}

PathRefusal KeyRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                       REGSAM view)
{
    return RuledKey(operations, root, subKey, view, false);
}

PathRefusal EmptyKeyRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                            REGSAM view)
{
    return RuledKey(operations, root, subKey, view, true);
}

PathRefusal KeyRefusalOfCopy(CUninstallOperations &operations, HKEY root, HKEY copyRoot,
                             const std::string &subKey)
{
    KeyPlace place = LocateKey(LabelOf(operations, root), copyRoot, subKey);
    return RefusalAt(place, Judged(place, 0));
}

PathRefusal ValueRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                         const std::string &value, REGSAM view)
{
    KeyPlace place = LocateKey(LabelOf(operations, root), root, subKey);
    if (Judged(place, view).product || IsSharedKeysProductValue(place, value))
        return PathRefusal();
    return SystemValueRefusal(place, value, view);
}
