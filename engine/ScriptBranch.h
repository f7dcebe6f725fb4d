// Where a run finds a version's sections: the branch of the running family below the version's
// element of uninstall_information.
#pragma once

#include <string>

extern const char kInformationElement[];
extern const char kNtBranch[];
extern const char kNineXBranch[];
// The children of a version's element that tell where it was installed: a registry value, or a
// folder's name below Program Files.
extern const char kAppPathElement[];
extern const char kInstallFolderElement[];

// The branch a family reads, by GetPlatformId's value.
const char *BranchFor(int platformId);
// The lookup path of a version's branch.
std::string BranchPath(const std::string &versionKey, const std::string &branch);
