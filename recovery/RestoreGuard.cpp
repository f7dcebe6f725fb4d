// A key tree's every key is asked, not only its top: a run that removed the top removed the
// keys below with it, and a backup naming a harmless top can hold any key below it only when
// the scope rules let it, so what the scope leaves is still judged key by key.
#include "RestoreGuard.h"

#include <memory>

#include <shlwapi.h>

#include "KeyRules.h"
#include "OwnedHandles.h"
#include "RegistryExport.h"
#include "RestoreRegistry.h"
#include "SystemKeyPlaces.h"

namespace {

// A key of the system's subtrees that is not there now is judged by what the block would put
// in it, as the run judged it by what it held: the block is copied below a key of restore's
// own, read there, and the copy deleted again.
class CBlockCopy {
public:
    explicit CBlockCopy(const SavedBlock &block)
        : path_("Software\\UninstallTool_" + std::to_string(GetCurrentProcessId()) +
                "_restore")
    {
        SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, root_.Receive(),
                            nullptr) != ERROR_SUCCESS)
            return;
        for (const SavedSection &section : block.sections)
            if (CopySectionBelow(root_.Get(), section, block.unicode) != ERROR_SUCCESS)
                root_.Close();
    }
    ~CBlockCopy()
    {
        root_.Close();
        SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
    }
    CBlockCopy(const CBlockCopy &) = delete;
    CBlockCopy &operator=(const CBlockCopy &) = delete;
    // Null when the copy could not be made whole.
    HKEY Root() const { return root_.Get(); }

private:
    std::string path_;
    COwnedKey root_;
};

bool InSystemSubtree(const SavedSection &section, const std::string &subKey)
{
    return LocateKey(section.root, section.root, subKey).subtree != kOutsideSystemKeys;
}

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
    std::unique_ptr<CBlockCopy> copy;
    for (const SavedSection &section : block.sections) {
        // The rules read names in the code page; the protected ones are all ASCII, so a name
        // beyond it is judged by its stand-in and still meets them.
        std::string subKey = SavedNameText(section.subKey, block.unicode);
        std::string key = RootKeyName(section.root) + "\\" + subKey;
        if (!isValue) {
            PathRefusal refusal = KeyRefusal(operations_, section.root, subKey, view);
            // A key the block makes holding nothing is asked again as a run asks the key a
            // value item emptied, which it may remove where it would refuse the key whole.
            bool emptied = false;
            if (refusal.Refused() && block.sections.size() == 1 && section.values.empty()) {
                refusal = EmptyKeyRefusal(operations_, section.root, subKey, view);
                emptied = !refusal.Refused();
            }
            if (!refusal.Refused() && !emptied && InSystemSubtree(section, subKey)) {
                if (copy == nullptr)
                    copy.reset(new CBlockCopy(block));
                refusal = copy->Root() != nullptr
                              ? KeyRefusalOfCopy(operations_, section.root, copy->Root(), subKey)
                              : PathRefusal{"its content could not be read back to be judged",
                                            ""};
            }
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
