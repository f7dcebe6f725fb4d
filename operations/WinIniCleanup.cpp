// The two win.ini entries the product leaves behind, deleted at the start of every run.
#include "UninstallOperations.h"

#include <cstring>

namespace {

const char kSection[] = "Internal";
const char *const kKeys[] = {"Device", "Network"};
// What GetPrivateProfileString gives for a key that is not there.
const char kAbsentEntry[] = "\x01" "absent" "\x01";

// Only an entry that is there is reported: an absent one was never the script's to remove.
bool EntryPresent(const std::string &file, const char *key)
{
    char present[1024];
    GetPrivateProfileStringA(kSection, key, kAbsentEntry, present, sizeof present, file.c_str());
    return strcmp(present, kAbsentEntry) != 0;
}

}  // namespace

void CUninstallOperations::CleanWinIni()
{
    // Without a Windows folder the name falls back to win.ini in the root of the current drive.
    std::string file;
    GetSpecialFolder(kWindowsFolderKeyword, file);
    if (file.empty() || file[file.size() - 1] != '\\')
        file += '\\';
    file += "win.ini";
    for (const char *key : kKeys) {
        bool present = reporting.Watched() && EntryPresent(file, key);
        std::string entry = std::string("[") + kSection + "] " + key;
        std::string keptBecause;
        bool allowed =
            !present || reporting.AboutToRemove(kTargetIniEntry, file, entry, nullptr, "", 0,
                                                &keptBecause);
        BOOL deleted =
            allowed && systemCalls.writeProfileString(kSection, key, nullptr, file.c_str());
        if (!present)
            continue;
        ItemReport report;
        report.kind = kTargetIniEntry;
        report.target = file;
        report.name = entry;
        report.decisive.kind = kTargetIniEntry;
        report.decisive.path = file;
        report.decisive.name = entry;
        report.decisive.outcome = deleted ? kOutcomeRemoved : kOutcomeFailed;
        report.decisive.error = deleted || !allowed ? 0 : GetLastError();
        report.decisive.reason = keptBecause;
        report.outcome = report.decisive.outcome;
        reporting.Item(report);
    }
}
