// The folders the system owns below the Windows folder and Program Files, told by rule when a
// path is judged, so that the set a run looks up stays small: by the names the system gives
// its own folders there, and on Vista and later by TrustedInstaller owning the folder.
#pragma once

#include <string>
#include <vector>

class CSystemFolders {
public:
    // The Windows, system and Program Files folders of the running machine, both views.
    CSystemFolders();

    // The system's folder the canonical path is or holds, named as the table names it below
    // its root; empty when there is none.
    std::string Met(const std::string &canonical) const;

private:
    struct Root {
        std::string folded;
        std::string shown;
        const char *const *names;
        std::vector<std::string> foldedNames;
    };
    void Add(const std::string &folder, const char *const *names, size_t count);

    std::vector<Root> roots_;
};

// True on Vista and later when the folder's owner is the TrustedInstaller service, which owns
// what Windows installs and services itself.
bool OwnedByTrustedInstaller(const std::string &path);
