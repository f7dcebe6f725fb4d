// The SHA-256 digests a backup records of what it saved, by which restore knows a copy or a
// registry block as the one the run made: a saved file's bytes, a registry block's content.
#pragma once

#include <string>

#include "RegistryFileReader.h"
#include "RestoreReport.h"

// The digest of the file's bytes; false when it cannot be read.
bool FileContentHash(const std::string &path, std::string &hex);

// The digest of the block's sections, each value's name, type and bytes: the same for the
// text the backup wrote and for what restore read back from it.
std::string BlockContentHash(const SavedBlock &block);

// The manifest's name for an item's block of a registry file: "registry.reg:5".
std::string BlockPlace(const std::string &file, unsigned long item);

// True when the manifest lets restore write what is at the place: its digest matches, or the
// backup records none at all.
bool ContentMatches(const RestoreState &state, const std::string &place, const std::string &hex);
