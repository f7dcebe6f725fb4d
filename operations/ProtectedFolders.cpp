// The protected folder set in every form a path may take, and the rule that uses it.
#include "ProtectedFolders.h"

#include <set>

#include "CanonicalPath.h"

CProtectedFolders::CProtectedFolders(const std::vector<std::string> &folders)
{
    // Many sources name the same folders; the system is asked for the forms of each once, and
    // for the short form of each folder on the way once.
    std::set<std::string> seen;
    CShortForms shortForms;
    for (const std::string &folder : folders) {
        std::string canonical;
        if (CanonicalPath(folder, canonical) != kPathFull ||
            !seen.insert(FoldedCase(canonical)).second)
            continue;
        std::string longForm = LongFormOf(canonical);
        Add(canonical, longForm);
        Add(longForm, longForm);
        Add(shortForms.Of(canonical), longForm);
    }
}

void CProtectedFolders::Add(const std::string &form, const std::string &shown)
{
    std::string folded = FoldedCase(form);
    for (const Entry &entry : entries_)
        if (entry.folded == folded)
            return;
    entries_.push_back({folded, shown});
}

std::string CProtectedFolders::Met(const std::string &canonical) const
{
    if (IsRootPath(canonical))
        return canonical;
    // A folder is refused when it is a protected one or holds one: C:\Users holds every
    // profile, though no profile is C:\Users. The folder itself is named where it is one.
    std::string folded = FoldedCase(canonical);
    const Entry *held = nullptr;
    for (const Entry &entry : entries_) {
        if (!IsFoldedPathAtOrBelow(entry.folded, folded))
            continue;
        if (entry.folded.size() == folded.size())
            return entry.shown;
        if (held == nullptr)
            held = &entry;
    }
    return held != nullptr ? held->shown : std::string();
}
