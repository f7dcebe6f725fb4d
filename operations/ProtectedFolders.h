// The folders no removal may take as a whole, nor any folder that holds one, looked up on the
// running machine once per run.
#pragma once

#include <string>
#include <vector>

class CUninstallOperations;

// Where the set comes from: every folder the system names that Windows, the users or other
// products keep their files in. Raw, as the system gives them.
std::vector<std::string> LookUpProtectedFolders(CUninstallOperations &operations);

// The machine's own folders, no user's: Windows and its system folders, Program Files and
// Common Files in both views, the data and documents of all users, the profiles root and
// every listed profile.
std::vector<std::string> LookUpMachineFolders();

// Of those, the ones shared by the whole machine: not the profiles root, nor an individual
// user's profile or anything in it. The Public, Default and All Users profiles stay.
std::vector<std::string> LookUpSystemWideFolders();

class CProtectedFolders {
public:
    // The folders as given, each kept in its canonical, long and short forms.
    explicit CProtectedFolders(const std::vector<std::string> &folders);

    // The protected folder the canonical path is or holds, as the set names it; a drive or
    // share root is one by itself. Empty when there is none.
    std::string Met(const std::string &canonical) const;

private:
    struct Entry {
        std::string folded;
        std::string shown;
    };
    void Add(const std::string &form, const std::string &shown);

    std::vector<Entry> entries_;
};
