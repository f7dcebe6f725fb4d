// Where restore may write for one item of the manifest, derived from the item's target alone:
// the path or key the run removed, and what lay below it. A saved place or registry section
// that reaches anywhere else came from somewhere other than the run.
#pragma once

#include <string>
#include <vector>

#include "BackupManifest.h"
#include "RegistryFileReader.h"

// The path the item's saved place stands for, when that place is well formed (no empty, "."
// or ".." part, nothing the system would read another way) and the path is the item's target
// as the run resolved it, or lies below it; else false with why.
bool PathWithinTarget(const ManifestItem &item, std::string &original, std::string &why);

// Whether the path is exactly where the run removed the item's file from: the item's target
// itself, in any of its forms. Only such a file goes back into a protected folder.
bool IsRemovedFromThere(const ManifestItem &item, const std::string &path);

// The sections of the block that reach outside the item: for a key, any key that is not the
// target or below it; for a value, any other key, and any other value of the target's key.
// Each is named as restore's lines name keys and values; empty when the block keeps inside.
std::vector<std::string> RegistryOutsideTarget(const ManifestItem &item,
                                               const SavedBlock &block);
