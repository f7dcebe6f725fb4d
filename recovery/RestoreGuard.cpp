// A key tree's every key is asked, not only its top: a run that removed the top removed the
// keys below with it, and a backup naming a harmless top can hold any key below it only when
// the scope rules let it, so what the scope leaves is still judged key by key.
#include "RestoreGuard.h"

#include "KeyRules.h"
#include "RegistryExport.h"
#include "RestoreRegistry.h"

namespace {

std::string Refused(const PathRefusal &refusal)
{
    return "refused as a run refuses it: " + refusal.Text();
}

}  // namespace

std::vector<RestoreLine> CRestoreGuard::RegistryRefusals(const ManifestItem &item,
                                                         const SavedBlock &block, REGSAM view)
{
    std::vector<RestoreLine> lines;
    bool isValue = item.kind.target == kTargetValue;
    for (const SavedSection &section : block.sections) {
        // The rules read names in the code page; the protected ones are all ASCII, so a name
        // beyond it is judged by its stand-in and still meets them.
        std::string subKey = SavedNameText(section.subKey, block.unicode);
        std::string key = RootKeyName(section.root) + "\\" + subKey;
        if (!isValue) {
            PathRefusal refusal = KeyRefusal(operations_, section.root, subKey, view);
            if (refusal.Refused())
                lines.push_back({kRestoreFailed, "key " + key, Refused(refusal)});
            continue;
        }
        for (const SavedValue &value : section.values) {
            std::string name = SavedNameText(value.name, block.unicode);
            PathRefusal refusal = ValueRefusal(operations_, section.root, subKey, name, view);
            if (refusal.Refused())
                lines.push_back(
                    {kRestoreFailed, "value \"" + name + "\" of " + key, Refused(refusal)});
        }
    }
    return lines;
}
