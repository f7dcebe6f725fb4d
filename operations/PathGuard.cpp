// Applying the path rules: the canonical form, the protected folders, the final path.
#include "PathGuard.h"

#include <windows.h>

#include <memory>

#include "CanonicalPath.h"
#include "DeviceNames.h"
#include "FinalPath.h"
#include "ProtectedFolders.h"
#include "ItemReporting.h"
#include "SystemFolders.h"

namespace {

PathRefusal Met(const std::string &met)
{
    PathRefusal refusal;
    refusal.met = met;
    refusal.reason = IsRootPath(met) ? "it is the root of a drive or share"
                                     : "it is or holds the protected folder";
    return refusal;
}

PathRefusal Because(const std::string &reason)
{
    PathRefusal refusal;
    refusal.reason = reason;
    return refusal;
}

// The long and short forms of one canonical path, each asked of the system at most once
// however many sets are searched for it: a question costs a look at every folder on the way.
class CPathForms {
public:
    CPathForms(const FolderRules &rules, const std::string &canonical)
        : rules_(rules), canonical_(canonical)
    {
    }
    const std::string &Canonical() const { return canonical_; }
    const std::string &Long()
    {
        if (!longAsked_)
            longForm_ = rules_.longForm(canonical_);
        longAsked_ = true;
        return longForm_;
    }
    const std::string &Short()
    {
        if (!shortAsked_)
            shortForm_ = ShortFormOf(canonical_);
        shortAsked_ = true;
        return shortForm_;
    }

private:
    const FolderRules &rules_;
    const std::string &canonical_;
    std::string longForm_;
    std::string shortForm_;
    bool longAsked_ = false;
    bool shortAsked_ = false;
};

// The protected folder the canonical path meets in its own, long or short form.
std::string MetInAnyForm(const CProtectedFolders &folders, CPathForms &forms)
{
    std::string met = folders.Met(forms.Canonical());
    if (met.empty())
        met = folders.Met(forms.Long());
    if (met.empty())
        met = folders.Met(forms.Short());
    return met;
}

// The system reads such a name as the device in every folder, so the name calls would reach
// the device and never a file of that name.
PathRefusal DeviceRefusal(const std::string &path)
{
    std::string device = DeviceNameIn(path);
    if (device.empty())
        return PathRefusal();
    return Because("it holds " + device + ", which the system reads as a device, not a file");
}

// What Windows installs, TrustedInstaller owns: a folder of the system wherever it lies.
PathRefusal OwnerRefusal(const std::string &folder)
{
    if (!OwnedByTrustedInstaller(folder))
        return PathRefusal();
    PathRefusal refusal;
    refusal.met = folder;
    refusal.reason = "TrustedInstaller owns it, as it owns what Windows installs: it is the "
                     "system's folder";
    return refusal;
}

}  // namespace

void ReportRefusal(CItemReporting &reporting, TargetKind kind, const std::string &path,
                   const PathRefusal &refusal)
{
    if (!reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kind;
    entry.path = path;
    entry.outcome = kOutcomeRefused;
    entry.protectedTarget = refusal.met;
    entry.reason = refusal.reason;
    reporting.Entry(entry);
}

PathRefusal FolderRefusal(const FolderRules &rules, const std::string &path)
{
    // An empty path names nothing at all; the removal finds nothing there, as it always did.
    if (path.empty())
        return PathRefusal();
    std::string canonical;
    PathForm form = CanonicalPath(path, canonical);
    if (form != kPathFull)
        return Because(PathFormProblem(form));
    PathRefusal device = DeviceRefusal(path);
    if (device.Refused())
        return device;
    // An item acting for another user reaches that user's desktop, start menu and application
    // data, which the set, looked up for the account the program runs as, does not hold.
    const CProtectedFolders &folders = rules.protectedFolders();
    const CProtectedFolders *userFolders = rules.userFolders();
    const CSystemFolders &system = rules.systemFolders();
    auto metInEither = [&](const std::string &candidate) {
        CPathForms forms(rules, candidate);
        std::string found = MetInAnyForm(folders, forms);
        if (found.empty() && userFolders != nullptr)
            found = MetInAnyForm(*userFolders, forms);
        if (found.empty())
            found = system.Met(candidate);
        return found.empty() ? system.Met(forms.Long()) : found;
    };
    std::string met = metInEither(canonical);
    if (!met.empty())
        return Met(met);

    // Where the path leads once every link on the way is followed, a link at its very end too:
    // a removal that does not follow that one still must not begin on what it stands for.
    std::string finalPath;
    if (FinalPathOf(rules.systemCalls, path, finalPath)) {
        met = metInEither(finalPath);
        if (met.empty())
            return OwnerRefusal(finalPath);
        PathRefusal refusal = Met(met);
        refusal.reason = "it leads to " + finalPath + ", where " + refusal.reason;
        return refusal;
    }
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return PathRefusal();
    std::string link = LinkOnTheWay(rules.systemCalls, canonical);
    if (!link.empty())
        return Because("it passes through the link " + link +
                       ", and the system cannot tell where it leads");
    return OwnerRefusal(canonical);
}

PathRefusal FolderInTreeRefusal(const FolderRules &rules, const std::string &canonical)
{
    std::string met = rules.protectedFolders().Met(canonical);
    if (met.empty())
        met = rules.systemFolders().Met(canonical);
    return met.empty() ? PathRefusal() : Met(met);
}

PathRefusal FileRefusal(const std::string &path)
{
    if (path.empty())
        return PathRefusal();
    std::string canonical;
    PathForm form = CanonicalPath(path, canonical);
    return form != kPathFull ? Because(PathFormProblem(form)) : DeviceRefusal(path);
}

PathRefusal ToolRefusal(const std::string &toolsFolder, const std::string &program)
{
    if (program.find('"') != std::string::npos)
        return Because("its name holds a quote");
    if (toolsFolder.empty())
        return PathRefusal();
    PathRefusal outside = Because("it lies outside the tools folder " + toolsFolder);
    if (program.compare(0, toolsFolder.size(), toolsFolder) != 0)
        return outside;
    std::string name = program.substr(toolsFolder.size());
    if (name.find(':') != std::string::npos)
        return Because("its name holds a drive");
    if (name.compare(0, 2, "\\\\") == 0 || name.compare(0, 2, "//") == 0 ||
        name.compare(0, 4, "\\??\\") == 0)
        return Because("its name is a device path");
    std::string folder;
    std::string canonical;
    if (CanonicalPath(toolsFolder, folder) != kPathFull ||
        CanonicalPath(program, canonical) != kPathFull || !IsPathAtOrBelow(canonical, folder) ||
        IsPathAtOrBelow(folder, canonical))
        return outside;
    return PathRefusal();
}
