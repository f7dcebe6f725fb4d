// Removal of registry keys and values named by a root name and a subkey path.
#include <shlwapi.h>

#include <cstring>

#include "AsciiCase.h"
#include "DebugTrace.h"
#include "KeyRules.h"
#include "OwnedHandles.h"
#include "PathGuard.h"
#include "RegistryRoots.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// Lower case, because RemoveKey looks for it in a lowered copy of the subkey.
const char kServicesPath[] = "system\\currentcontrolset\\services";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A subkey part of nothing but separators would hand the whole root to the deletion calls.
bool NamesWholeRoot(const std::string &subKey)
{
    return subKey.find_first_not_of('\\') == std::string::npos;
}

// The predefined handles are small negative numbers once read as signed 32-bit values.
int HandleValue(HKEY root)
{
    // HKEY_LOCAL_MACHINE, 0x80000002, comes out as -2147483646; the value is used only in traces.
    return static_cast<int>(static_cast<LONG>(reinterpret_cast<ULONG_PTR>(root)));
}

// Leading blanks dropped, "/" read as a backslash, split at the first one; false without one.
bool SplitKeyPath(const char *keyPath, std::string &rootName, std::string &subKey)
{
    // A null path is read as an empty one and so fails for want of a separator. The results are
    // written only on success. "  HKLM/Software/App" gives "HKLM" and "Software\App"; "HKLM\"
    // gives an empty subkey, which NamesWholeRoot has to catch afterwards.
    std::string path = keyPath != nullptr ? keyPath : "";
    size_t start = 0;
    while (start < path.size() && IsBlank(path[start]))
        ++start;
    path.erase(0, start);
    for (char &c : path)
        if (c == '/')
            c = '\\';
    size_t separator = path.find('\\');
    if (separator == std::string::npos)
        return false;
    rootName = path.substr(0, separator);
    subKey = path.substr(separator + 1);
    return true;
}

// A value's deletion, or the opening of its key, as the registry answered it: a key or value
// that is not there is not found, any other refusal a failure.
void ReportValue(CUninstallOperations &operations, const char *keyPath, const char *valueName,
                 LONG answer)
{
    // Without an observer there is nobody to build the entry for; the caller's return value does
    // not depend on it.
    if (!operations.reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kTargetValue;
    entry.path = keyPath;
    entry.name = valueName;
    entry.error = static_cast<DWORD>(answer);
    entry.outcome = answer == ERROR_SUCCESS          ? kOutcomeRemoved
                    : answer == ERROR_FILE_NOT_FOUND ? kOutcomeNotFound
                                                     : kOutcomeFailed;
    operations.reporting.Entry(entry);
}

// What a key path that names nothing, or a whole root, comes to for the observers.
void ReportPathProblem(CUninstallOperations &operations, TargetKind kind, const char *keyPath,
                       const char *valueName, int result)
{
    if (!operations.reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kind;
    entry.path = keyPath != nullptr ? keyPath : "";
    entry.name = valueName != nullptr ? valueName : "";
    // Only the whole root is set down as refused, with the path itself as what is protected. The
    // two parsing problems give a reason and leave the outcome as EntryReport starts it.
    if (result == kResultRegPathIsRoot) {
        entry.outcome = kOutcomeRefused;
        entry.protectedTarget = entry.path;
        entry.reason = "a whole registry root";
    } else {
        entry.reason = result == kResultRegPathWithoutSeparator
                           ? "not a registry path: no \\ after the root name"
                           : "no registry root of that name";
    }
    operations.reporting.Entry(entry);
}

// Only a count of one takes the singular: "1 value", but "0 values".
std::string Counted(DWORD count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Two subkeys and one value give "not empty: it holds 2 subkeys and 1 value".
std::string KeyHeld(DWORD subKeys, DWORD values)
{
    return "not empty: it holds " + Counted(subKeys, "subkey", "subkeys") + " and " +
           Counted(values, "value", "values");
}

// A key left where it is on purpose, and why: what it holds, or the rule that keeps it with the
// key the rule met.
void KeepKey(CUninstallOperations &operations, const char *keyPath, const std::string &why,
             const std::string &met = std::string())
{
    // Traced before the test for observers, so the log has the reason even when nobody watches.
    DebugTrace("Keeping key %s: %s", keyPath, why.c_str());
    if (!operations.reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kTargetKey;
    entry.path = keyPath;
    entry.outcome = kOutcomeKept;
    entry.reason = why;
    entry.protectedTarget = met;
    operations.reporting.Entry(entry);
}

// Whether the path names a key that may be removed: parsed, and not a whole root. What keeps it
// from being one is logged and reported here.
int CheckKeyPath(CUninstallOperations &operations, const char *keyPath, REGSAM access,
                 HKEY &root, std::string &subKey)
{
    // The checks build on each other: the path is parsed, then a whole root is turned away, and
    // only a real subkey reaches the rules. Callers may use root and subKey only when the answer
    // is kResultDone.
    int parsed = operations.ParseRegistryPath(keyPath, root, subKey);
    if (parsed == kResultRegPathWithoutSeparator) {
        ReportPathProblem(operations, kTargetKey, keyPath, nullptr, parsed);
        return parsed;
    }
    if (parsed == kResultRegRootUnknown) {
        std::string rootName;
        // ParseRegistryPath does not hand back the name it failed to find, so the path is split
        // again for the trace. This overwrites subKey, which the caller drops on this result.
        SplitKeyPath(keyPath, rootName, subKey);
        DebugTrace("Did not find root key %s", rootName.c_str());
        ReportPathProblem(operations, kTargetKey, keyPath, nullptr, parsed);
        return parsed;
    }
    if (NamesWholeRoot(subKey)) {
        DebugTrace("Refused to delete a whole root key: %s", keyPath);
        ReportPathProblem(operations, kTargetKey, keyPath, nullptr, kResultRegPathIsRoot);
        return kResultRegPathIsRoot;
    }
    // The access passed here is the view the rules look in, which callers take from RuleView; the
    // deletion itself uses ViewAccess.
    PathRefusal refusal = KeyRefusal(operations, root, subKey, access);
    if (refusal.Refused()) {
        DebugTrace("Refused to delete %s: %s", keyPath, refusal.Text().c_str());
        ReportRefusal(operations.reporting, kTargetKey, keyPath, refusal);
        // A key kept by a rule shares its result with a whole root; the trace and the report tell
        // the two apart.
        return kResultRegPathIsRoot;
    }
    return kResultDone;
}

// The key with all its subkeys and values, in the view of the access bit (0: this program's).
int RemoveKey(CUninstallOperations &operations, const char *keyPath, HKEY root,
              const std::string &subKey, REGSAM access)
{
    CItemReporting &reporting = operations.reporting;
    // Has to come before the deletion: on false nothing has been touched yet and the key stays.
    if (!reporting.AboutToRemove(kTargetKey, keyPath, "", root, subKey, access))
        return kResultNotSaved;
    SystemCalls &calls = operations.systemCalls;
    // SHDeleteKey has no parameter for a registry view, so a view other than this program's own
    // needs the other call. Both take the subkeys along, which is why the callers settle the
    // whole-root question and any question of emptiness first.
    DWORD deleted = access != 0 ? calls.deleteKeyTreeInView(root, subKey.c_str(), access)
                                : calls.shDeleteKey(root, subKey.c_str());
    if (deleted == ERROR_FILE_NOT_FOUND) {
        DebugTrace("Did not find key %d %s", HandleValue(root), subKey.c_str());
        reporting.Entry(kTargetKey, keyPath, kOutcomeNotFound, deleted);
        return kResultRegKeyNotFound;
    }
    if (deleted != ERROR_SUCCESS) {
        DebugTrace("Could not delete key %s", subKey.c_str());
        reporting.Entry(kTargetKey, keyPath, kOutcomeFailed, deleted);
        return kResultRegKeyDeleteRefused;
    }
    // A removed driver or service stays registered with the service manager until Windows
    // starts again.
    std::string lower = AsciiLowered(subKey);
    // Found anywhere in the path, so "SYSTEM\CurrentControlSet\Services\Foo\Parameters" asks for a
    // restart just as the service's own key does. Reached only after a successful deletion; the
    // flag is set and not cleared here, so one service among many keys is enough.
    bool service = lower.find(kServicesPath) != std::string::npos;
    if (service) {
        DebugTrace("We have a service: %s", lower.c_str());
        operations.restartNeeded = 1;
    }
    reporting.Entry(kTargetKey, keyPath, kOutcomeRemoved, 0,
                    service ? kRestartForService : kRestartNotNeeded);
    return kResultDone;
}

}  // namespace

// Zero means the view this program sees by itself, and RemoveKey picks its deletion call by it.
// The 64-bit bit is given only to a program running under WOW64. singleViewLogged keeps the trace
// to one line per object, however many items ask.
REGSAM CUninstallOperations::ViewAccess(RegistryView view)
{
    if (view != kRegistryView64)
        return 0;
    if (RunsUnderWow64())
        return KEY_WOW64_64KEY;
    // 32-bit Windows and the 9x family have one registry; older systems could even refuse the
    // access bit, so it is not passed at all.
    if (!singleViewLogged) {
        DebugTrace("Items of the 64-bit registry view act on the only view of this Windows");
        singleViewLogged = true;
    }
    return 0;
}

// root and subKey are written only on success. An empty subkey still counts as parsed, so callers
// that delete must test for a whole root themselves.
int CUninstallOperations::ParseRegistryPath(const char *keyPath, HKEY &root, std::string &subKey)
{
    std::string rootName;
    std::string rest;
    if (!SplitKeyPath(keyPath, rootName, rest))
        return kResultRegPathWithoutSeparator;
    HKEY named = RegistryRootNamed(rootName);
    if (named == nullptr)
        return kResultRegRootUnknown;
    // With a user profile set, HKEY_CURRENT_USER leads to that user's hive instead of the one of
    // the account running the program. Reports keep the path as it was written.
    root = named == HKEY_CURRENT_USER && userProfile != nullptr ? userProfile->hive : named;
    subKey = rest;
    return kResultDone;
}

// Two views are in play: RuleView for the question whether the key may go, ViewAccess for the
// deletion.
int CUninstallOperations::DelRegKey(const char *keyPath, RegistryView view)
{
    HKEY root = nullptr;
    std::string subKey;
    int checked = CheckKeyPath(*this, keyPath, RuleView(view), root, subKey);
    if (checked != kResultDone)
        return checked;
    return RemoveKey(*this, keyPath, root, subKey, ViewAccess(view));
}

// The content is counted in the same view the key is later deleted from; counting in another could
// find an empty key and delete a full one. Rules are asked first, so a protected key is refused
// whether or not it is empty.
int CUninstallOperations::DelRegKeyIfEmpty(const char *keyPath, RegistryView view)
{
    HKEY root = nullptr;
    std::string subKey;
    int checked = CheckKeyPath(*this, keyPath, RuleView(view), root, subKey);
    if (checked != kResultDone)
        return checked;
    REGSAM access = ViewAccess(view);
    DWORD subKeys = 0;
    DWORD values = 0;
    LONG counted = systemCalls.countKeyContent(root, subKey.c_str(), access, &subKeys, &values);
    if (counted == ERROR_FILE_NOT_FOUND) {
        DebugTrace("Did not find key %d %s", HandleValue(root), subKey.c_str());
        reporting.Entry(kTargetKey, keyPath, kOutcomeNotFound, static_cast<DWORD>(counted));
        return kResultRegKeyNotFound;
    }
    if (counted != ERROR_SUCCESS) {
        DebugTrace("Could not read key %s", subKey.c_str());
        reporting.Entry(kTargetKey, keyPath, kOutcomeFailed, static_cast<DWORD>(counted));
        return kResultRegKeyDeleteRefused;
    }
    // A single value is enough to keep the key, even without subkeys.
    if (subKeys > 0 || values > 0) {
        KeepKey(*this, keyPath, KeyHeld(subKeys, values));
        return kResultRegKeyNotEmpty;
    }
    // An empty key takes the same way as a full one, so it too is announced before removal and can
    // ask for a restart.
    return RemoveKey(*this, keyPath, root, subKey, access);
}

// Follows the deletion of a value and looks at the key it was in. Where there is no key to judge,
// because the path does not parse, names a whole root or is already gone, the value's result is
// handed back unchanged and nothing is reported.
int CUninstallOperations::DelRegKeyLeftEmpty(const char *keyPath, RegistryView view,
                                             int valueResult)
{
    HKEY root = nullptr;
    std::string subKey;
    if (ParseRegistryPath(keyPath, root, subKey) != kResultDone || NamesWholeRoot(subKey))
        return valueResult;
    REGSAM access = ViewAccess(view);
    DWORD subKeys = 0;
    DWORD values = 0;
    LONG counted = systemCalls.countKeyContent(root, subKey.c_str(), access, &subKeys, &values);
    if (counted == ERROR_FILE_NOT_FOUND)
        return valueResult;
    // The key becomes a target of its own only once it is known to be there; valueResult goes
    // along for the target before it.
    reporting.NextTarget(valueResult);
    reporting.SetTarget(kTargetKey, keyPath);
    if (counted != ERROR_SUCCESS) {
        DebugTrace("Could not read key %s", subKey.c_str());
        reporting.Entry(kTargetKey, keyPath, kOutcomeFailed, static_cast<DWORD>(counted));
        return kResultRegKeyDeleteRefused;
    }
    // The value went as the script asked; a key the rules keep is no fault of the item's.
    PathRefusal refusal = EmptyKeyRefusal(*this, root, subKey, RuleView(view));
    // The rule is asked before the count is looked at, so a key that is both protected and full is
    // reported with the rule. It is entered as kept, not as refused the way CheckKeyPath does it.
    if (refusal.Refused()) {
        KeepKey(*this, keyPath, refusal.reason, refusal.met);
        return kResultRegKeyNotEmpty;
    }
    if (subKeys > 0 || values > 0) {
        KeepKey(*this, keyPath, KeyHeld(subKeys, values));
        return kResultRegKeyNotEmpty;
    }
    return RemoveKey(*this, keyPath, root, subKey, access);
}

// Only looks: nothing is deleted, traced or reported. An empty text means that there is nothing to
// tell, be it an empty key, one that could not be counted or a path that does not parse.
std::string CUninstallOperations::KeyHeldNow(const std::string &keyPath, RegistryView view)
{
    HKEY root = nullptr;
    std::string subKey;
    if (ParseRegistryPath(keyPath.c_str(), root, subKey) != kResultDone)
        return std::string();
    DWORD subKeys = 0;
    DWORD values = 0;
    if (systemCalls.countKeyContent(root, subKey.c_str(), ViewAccess(view), &subKeys, &values) !=
            ERROR_SUCCESS ||
        (subKeys == 0 && values == 0))
        return std::string();
    return KeyHeld(subKeys, values);
}

int CUninstallOperations::DelRegValue(const char *keyPath, const char *valueName,
                                      RegistryView view, bool *gone)
{
    // Set before the first check, so each early return leaves it false.
    if (gone != nullptr)
        *gone = false;
    HKEY root = nullptr;
    std::string subKey;
    int parsed = ParseRegistryPath(keyPath, root, subKey);
    if (parsed != kResultDone) {
        ReportPathProblem(*this, kTargetValue, keyPath, valueName, parsed);
        return parsed;
    }
    if (NamesWholeRoot(subKey)) {
        DebugTrace("Refused to delete a value of a whole root key: %s", keyPath);
        ReportPathProblem(*this, kTargetValue, keyPath, valueName, kResultRegPathIsRoot);
        return kResultRegPathIsRoot;
    }
    // A null name becomes the empty one, which the registry takes as the key's default value; the
    // rules, the reports and the deletion all get the same text.
    const char *name = valueName != nullptr ? valueName : "";
    PathRefusal refusal = ValueRefusal(*this, root, subKey, name, RuleView(view));
    if (refusal.Refused()) {
        DebugTrace("Refused to delete the value %s of %s: %s", name, keyPath,
                   refusal.Text().c_str());
        if (reporting.Watched()) {
            EntryReport entry;
            entry.kind = kTargetValue;
            entry.path = keyPath;
            entry.name = name;
            entry.outcome = kOutcomeRefused;
            entry.protectedTarget = refusal.met;
            entry.reason = refusal.reason;
            reporting.Entry(entry);
        }
        return kResultRegPathIsRoot;
    }
    COwnedKey key;
    REGSAM access = ViewAccess(view);
    if (access != 0)
        DebugTrace("Opening %s in the 64-bit registry view", keyPath);
    LONG opened =
        RegOpenKeyExA(root, subKey.c_str(), 0, KEY_ALL_ACCESS | access, key.Receive());
    if (opened != ERROR_SUCCESS) {
        // The registry's own answer is passed on, so observers can tell a missing key from one
        // that would not open.
        ReportValue(*this, keyPath, name, opened);
        return kResultRegKeyNotFound;
    }
    // Asked only once the key is open, so no removal is announced for a value whose key cannot be
    // reached. On false the value stays and gone is still false.
    if (!reporting.AboutToRemove(kTargetValue, keyPath, name, root, subKey, access))
        return kResultNotSaved;
    LONG deleted = systemCalls.regDeleteValue(key.Get(), name);
    key.Close();
    // A value that was not there is gone as well, though the method then returns
    // kResultRegValueDeleteRefused and the report says not found. A caller that only needs the
    // value absent should read this flag, not the result.
    if (gone != nullptr)
        *gone = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    ReportValue(*this, keyPath, name, deleted);
    return deleted == ERROR_SUCCESS ? kResultDone : kResultRegValueDeleteRefused;
}
