// Where a run finds a version's sections: the branch of the running family below the version's
// element of uninstall_information.
#pragma once

#include <string>

extern const char kInformationElement[];
extern const char kNtBranch[];
extern const char kNineXBranch[];

// The branch a family reads, by GetPlatformId's value.
const char *BranchFor(int platformId);
// The lookup path of a version's branch.
std::string BranchPath(const std::string &versionKey, const std::string &branch);
