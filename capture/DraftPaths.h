// How a draft names a path: below the folder keyword whose folder holds it most closely, and
// whether the machine's own churn or the guard rails keep it out of a script.
#pragma once

#include <string>
#include <vector>

class CUninstallOperations;

struct KeywordFolder {
    std::string keyword;
    std::string folder;
};

// The keywords' folders on this machine: every keyword row the operations resolve, the
// installation folder's own keyword excluded (the draft adds it once it knows the folder).
// nativeView gives the keywords of the native System32 in place of the others, for the
// entries walked with the file system redirection off.
std::vector<KeywordFolder> ResolvedKeywordFolders(CUninstallOperations &operations,
                                                  bool nativeView);

// The keyword whose folder holds the path most closely, and the rest of the path below it;
// false when no keyword's folder holds it.
bool KeywordOf(const std::vector<KeywordFolder> &folders, const std::string &path,
               std::string &keyword, std::string &name);

// The machine's own churn: temporary folders, prefetch, logs in the Windows folder, explorer's
// MRU and view state, the random seed, the hive files of the profiles a snapshot loaded, and
// the given files (the snapshots themselves).
class CChurn {
public:
    explicit CChurn(const std::vector<std::string> &ownFiles);
    bool FileChurn(const std::string &path) const;
    bool KeyChurn(const std::string &path) const;
    // A profile whose hive a snapshot loaded: its hive files change with every load.
    void AddProfileFolder(const std::string &folder);

private:
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
    std::string windows_;
    std::vector<std::string> profiles_;
};
