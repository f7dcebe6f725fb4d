// Whether a key or value may be removed: the protected keys, and below the system's own subtrees
// only what a product registered there. A run and the script check ask the same questions.
#pragma once

#include <windows.h>

#include <string>

#include "PathGuard.h"
#include "RegistryView.h"

class CUninstallOperations;

// The view the rules read a key in: the one a removal in that view acts on, found without the
// log line the removal itself writes.
REGSAM RuleView(RegistryView view);

// Why the key (below the root as ParseRegistryPath gave it) may not be removed in the view of
// the access bit; nothing when it may.
PathRefusal KeyRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                       REGSAM view);

// The same for a key that holds nothing, asked before it goes with the last value a product kept
// in it: besides every key KeyRefusal lets go, a key Windows Installer shares between products.
PathRefusal EmptyKeyRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                            REGSAM view);

// The same without the protected keys, judging a registration by a copy of the key's content
// kept at the same path below copyRoot, which stands for root: a key no longer there (restore
// would make it again) is told a product's or the system's by what it would hold.
PathRefusal KeyRefusalOfCopy(CUninstallOperations &operations, HKEY root, HKEY copyRoot,
                             const std::string &subKey);

// The same for one of its values ("" for the default value).
PathRefusal ValueRefusal(CUninstallOperations &operations, HKEY root, const std::string &subKey,
                         const std::string &value, REGSAM view);
