// The keys of the system where products register values, and the system's own values there.
#include <cstring>

#include "AsciiCase.h"
#include "PathGuard.h"
#include "RegistrationPoints.h"
#include "SystemKeyPlaces.h"

namespace {

enum ValueTell {
    kNamedValues,   // the system's values are the ones the table names
    kNamedByClass,  // each value is named by a COM class: the system's classes are its own
    kNamingAClass,  // each value names a COM class as its data
};

struct ValueKey {
    SystemSubtree subtree;
    const char *key;  // lower case, below the subtree (for kInSystemOnly: the subtree's last name)
    ValueTell tell;
    const char *const *systemValues;
    size_t count;
    const char *why;  // what the system's values there do, for the refusal
};

// Programs the system starts at log-on itself: Windows Security's tray and Defender, and on the
// 9x family the tray, the registry check, the task monitor and the power profiles.
const char *const kRunValues[] = {
    "SecurityHealth", "WindowsDefender", "Windows Defender", "SystemTray", "ScanRegistry",
    "TaskMonitor", "LoadPowerProfile",
};
// The shell and what starts it at every log-on, the log-on screen and its helpers.
const char *const kWinlogonValues[] = {
    "Shell", "Userinit", "System", "Taskman", "VmApplet", "GinaDLL", "UIHost", "AppSetup",
};
// Libraries loaded into every program, and the limits every program runs with.
const char *const kWindowsValues[] = {
    "AppInit_DLLs", "LoadAppInit_DLLs", "RequireSignedAppInit_DLLs", "Load", "Run", "Spooler",
    "IconServiceLib", "NaturalInputHandler", "DdeSendTimeout", "GDIProcessHandleQuota",
    "USERProcessHandleQuota", "USERNestedWindowLimit", "USERPostMessageLimit",
    "DesktopHeapLogging", "ShutdownWarningDialogTimeout", "DeviceNotSelectedTimeout",
    "TransmissionRetryTimeout",
};
// What the session manager runs and renames before anything else starts, the known libraries
// it leaves out, and the settings it starts the system with.
const char *const kSessionManagerValues[] = {
    "BootExecute", "SetupExecute", "Execute", "PendingFileRenameOperations",
    "PendingFileRenameOperations2", "ExcludeFromKnownDlls", "ObjectDirectories",
    "AllowProtectedRenames", "SafeDllSearchMode", "SafeProcessSearchMode", "CWDIllegalInDllSearch",
    "ProtectionMode", "CriticalSectionTimeout", "GlobalFlag", "RegisteredProcessors",
    "LicensedProcessors", "NumberOfInitialSessions", "ResourceTimeoutCount", "EnableMCA",
    "EnableMCE", "HeapSegmentReserve", "HeapSegmentCommit", "HeapDeCommitTotalFreeThreshold",
    "HeapDeCommitFreeBlockThreshold", "AutoChkTimeout", "BootShell",
};
// The variables every process of the machine is given.
const char *const kMachineVariables[] = {
    "ComSpec", "Path", "PATHEXT", "windir", "OS", "TEMP", "TMP", "NUMBER_OF_PROCESSORS",
    "PROCESSOR_ARCHITECTURE", "PROCESSOR_IDENTIFIER", "PROCESSOR_LEVEL", "PROCESSOR_REVISION",
    "PSModulePath", "DriverData", "USERNAME",
};
// The user's own temporary folders and search path, which hold more than any one product's.
const char *const kUserVariables[] = {
    "TEMP", "TMP", "Path",
};

template <size_t N>
size_t Count(const char *const (&)[N])
{
    return N;
}

const ValueKey kValueKeys[] = {
    {kInMicrosoftKeys, "windows\\currentversion\\run", kNamedValues, kRunValues, Count(kRunValues),
     "a program the system starts at log-on"},
    {kInMicrosoftKeys, "windows\\currentversion\\runonce", kNamedValues, nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\runonceex", kNamedValues, nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\runservices", kNamedValues, kRunValues,
     Count(kRunValues), "a program the system starts at start-up"},
    {kInMicrosoftKeys, "windows\\currentversion\\runservicesonce", kNamedValues, nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\policies\\explorer\\run", kNamedValues, nullptr, 0,
     ""},
    {kInMicrosoftKeys, "windows\\currentversion\\shareddlls", kNamedValues, nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\control panel\\cpls", kNamedValues, nullptr, 0,
     ""},
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\shellexecutehooks", kNamedByClass,
     nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\explorer\\sharedtaskscheduler", kNamedByClass,
     nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\shell extensions\\approved", kNamedByClass,
     nullptr, 0, ""},
    {kInMicrosoftKeys, "windows\\currentversion\\shellserviceobjectdelayload", kNamingAClass,
     nullptr, 0, ""},
    {kInMicrosoftKeys, "windows nt\\currentversion\\winlogon", kNamedValues, kWinlogonValues,
     Count(kWinlogonValues), "Winlogon starts it for every log-on"},
    {kInMicrosoftKeys, "windows nt\\currentversion\\windows", kNamedValues, kWindowsValues,
     Count(kWindowsValues), "every program is started with it"},
    {kInControlSet, "control\\session manager", kNamedValues, kSessionManagerValues,
     Count(kSessionManagerValues), "the session manager reads it at start-up"},
    {kInControlSet, "control\\session manager\\environment", kNamedValues, kMachineVariables,
     Count(kMachineVariables), "every process of the machine is given it"},
    {kInSystemOnly, "environment", kNamedValues, kUserVariables, Count(kUserVariables),
     "it holds more than any one product's"},
};

std::string Joined(const std::vector<std::string> &names)
{
    std::string joined;
    for (const std::string &name : names)
        joined += (joined.empty() ? "" : "\\") + name;
    return joined;
}

std::string LastName(const std::string &shown)
{
    size_t separator = shown.find_last_of('\\');
    return AsciiLowered(separator == std::string::npos ? shown : shown.substr(separator + 1));
}

const ValueKey *ValueKeyOf(const KeyPlace &place)
{
    std::string key = place.subtree == kInSystemOnly && place.names.empty() ? LastName(place.shown)
                                                                         : Joined(place.lowered);
    for (const ValueKey &entry : kValueKeys)
        if (entry.subtree == place.subtree && key == entry.key &&
            (entry.subtree != kInSystemOnly || place.names.empty()))
            return &entry;
    return nullptr;
}

PathRefusal Refused(const std::string &reason, const std::string &met)
{
    PathRefusal refusal;
    refusal.reason = reason;
    refusal.met = met;
    return refusal;
}

}  // namespace

PathRefusal SystemValueRefusal(const KeyPlace &place, const std::string &value, REGSAM view)
{
    std::string key = place.Below(place.names.size());
    std::string shownKey = place.shown;
    for (const std::string &name : place.names)
        shownKey += "\\" + name;
    const ValueKey *entry = ValueKeyOf(place);
    if (entry == nullptr)
        return Refused("no product registers values of its own in the system's key", shownKey);
    for (size_t i = 0; i < entry->count; ++i)
        if (lstrcmpiA(value.c_str(), entry->systemValues[i]) == 0)
            return Refused("it is the system's own value (" + std::string(entry->why) +
                               ") of the key",
                           shownKey);
    if (entry->tell == kNamedValues)
        return PathRefusal();
    CRegistrationReader reader(place.readRoot, view);
    std::string clsid = entry->tell == kNamedByClass ? value : reader.Text(key, value.c_str());
    // The classes beside the Microsoft subtree of the same hive and view.
    const size_t microsoft = strlen("Microsoft\\");
    std::string classes =
        place.readPrefix.substr(0, place.readPrefix.size() - microsoft) + "Classes\\";
    Registration registration = reader.Class(classes, clsid);
    if (registration.product)
        return PathRefusal();
    return Refused(registration.why + ", so it is the system's own value of the key", shownKey);
}
