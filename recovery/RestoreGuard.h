// The guard rails of a run asked of what restore would write: a backup may claim any key or
// value as removed, and only one a run could have removed is one restore puts back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BackupManifest.h"
#include "RegistryFileReader.h"
#include "RestoreReport.h"
#include "UninstallOperations.h"

class CRestoreGuard {
public:
    // One refused line for each key the block would create or fill, or each value it would
    // set, that a run refuses to remove in the view (0 or KEY_WOW64_64KEY): a protected key or
    // one holding it, a key of the system's subtrees no product registers, a system's own
    // value. Empty when a run could have removed all of it.
    std::vector<RestoreLine> RegistryRefusals(const ManifestItem &item, const SavedBlock &block,
                                              REGSAM view);

private:
    // Asked as a run of the account restore runs as asks; its protected keys are looked up
    // once, on the first question.
    CUninstallOperations operations_;
};
