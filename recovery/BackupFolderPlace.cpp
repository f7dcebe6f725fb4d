// The backup folder's place, judged before anything is made or removed.
#include "BackupFolderPlace.h"

#include "BackupFolderRights.h"
#include "CanonicalPath.h"
#include "ComparablePaths.h"
#include "FinalPath.h"
#include "ProtectedFolders.h"
#include "RunBackup.h"

std::string BackupPlaceRefusal(const std::string &full, const std::string &finalForm)
{
    std::vector<std::string> shared = LookUpSystemWideFolders();
    // The first form that lies in a shared folder decides. An empty form, or one CanonicalPath
    // cannot resolve fully, is skipped and refuses nothing here.
    for (const std::string &form : {full, finalForm}) {
        std::string canonical;
        if (form.empty() || CanonicalPath(form, canonical) != kPathFull)
            continue;
        for (const std::string &folder : shared) {
            std::string canonicalShared;
            if (CanonicalPath(folder, canonicalShared) != kPathFull ||
                !IsPathAtOrBelow(canonical, canonicalShared))
                continue;
            // The comparison is by text, so the link is mentioned only when the final form is
            // spelled differently from the name.
            return "the backup folder " + full +
                   (form == full ? "" : ", which leads to " + form + ",") +
                   " lies in the system-wide folder " + folder +
                   "; name a folder below a drive root or in your own profile";
        }
    }
    // The folder may not exist yet, so the search starts at the topmost missing folder and asks
    // about rights from its existing parent upwards.
    BackupSwapper swapper = FindSwapperBeforeMaking(full);
    if (!swapper.folder.empty())
        return "the backup folder " + full + " lies where " + swapper.who +
               ", who has no administrator rights, could rename or delete in " +
               swapper.folder + ", and restore refuses such a backup; name a folder only " +
               "administrators may change";
    return std::string();
}

namespace {

// How the path is named and, where links lead elsewhere, where it really is.
std::vector<std::string> Forms(const std::string &path)
{
    // The named form stays first: BackupTargetRefusal compares with element 0 to tell whether a
    // link was involved.
    std::vector<std::string> forms = {ComparablePath(path)};
    std::string reached = FinalForm(WithoutTrailingSeparators(FullLongPath(path)));
    // Compared in comparable form, so a mere difference in spelling adds no second entry.
    if (!reached.empty() && ComparablePath(reached) != forms[0])
        forms.push_back(ComparablePath(reached));
    return forms;
}

}  // namespace

std::string BackupTargetRefusal(const std::string &folder, const std::vector<std::string> &targets)
{
    std::string full = WithoutTrailingSeparators(FullLongPath(folder));
    std::vector<std::string> backup = Forms(full);
    for (const std::string &target : targets) {
        for (const std::string &targetForm : Forms(target)) {
            // Each pair of forms is tried, since a link on either side can hide an overlap the
            // names don't show.
            for (const std::string &backupForm : backup) {
                bool inside = IsInside(backupForm, targetForm);
                bool holds = IsInside(targetForm, backupForm);
                if (!inside && !holds)
                    continue;
                // Both true means the same folder. With backup C:\app\bak and target C:\app only
                // inside is true, giving " lies in "; with the two swapped, " holds ".
                const char *relation = inside && holds ? " is " : inside ? " lies in " : " holds ";
                return "the backup folder " + full +
                       (backupForm == backup[0] ? "" : ", which leads elsewhere,") + relation +
                       WithoutTrailingSeparators(target) +
                       ", which the run removes; name a folder of its own";
            }
        }
    }
    return std::string();
}
