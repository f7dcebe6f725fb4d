// The backup folder's place, judged before anything is made or removed.
#include "BackupFolderPlace.h"

#include "BackupFolderRights.h"
#include "CanonicalPath.h"
#include "ProtectedFolders.h"

std::string BackupPlaceRefusal(const std::string &full, const std::string &finalForm)
{
    std::vector<std::string> shared = LookUpSystemWideFolders();
    for (const std::string &form : {full, finalForm}) {
        std::string canonical;
        if (form.empty() || CanonicalPath(form, canonical) != kPathFull)
            continue;
        for (const std::string &folder : shared) {
            std::string canonicalShared;
            if (CanonicalPath(folder, canonicalShared) != kPathFull ||
                !IsPathAtOrBelow(canonical, canonicalShared))
                continue;
            return "the backup folder " + full +
                   (form == full ? "" : ", which leads to " + form + ",") +
                   " lies in the system-wide folder " + folder +
                   "; name a folder below a drive root or in your own profile";
        }
    }
    BackupSwapper swapper = FindSwapperBeforeMaking(full);
    if (!swapper.folder.empty())
        return "the backup folder " + full + " lies where " + swapper.who +
               ", who has no administrator rights, could rename or delete in " +
               swapper.folder + ", and restore refuses such a backup; name a folder only " +
               "administrators may change";
    return std::string();
}
