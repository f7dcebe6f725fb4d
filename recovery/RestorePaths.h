// Putting saved files and folder trees back where they were, with their attributes and times.
#pragma once

#include <string>

#include "RestoreReport.h"

// Restores one file from its place below the backup folder; kind names it in the lines.
PartCounts RestoreSavedFile(RestoreState &state, const std::string &place,
                            const std::string &original, const char *kind);

// Restores a folder and everything its copy holds.
PartCounts RestoreSavedFolder(RestoreState &state, const std::string &place,
                              const std::string &original);

// Gives the folders restore made the attributes and times of their copies, deepest first,
// once nothing more is put into them.
void StampMadeFolders(RestoreState &state);
