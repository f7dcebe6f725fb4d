// Where a run's backup folder may lie. Not among the folders the whole machine shares (the
// Windows folder, Program Files, Common Files, ProgramData, the Public and Default profiles):
// what the system and its programs write there is no place for a backup restore must trust.
// Below a drive root or in one's own profile it may: every profile is protected as a whole,
// and refusing each protected folder above the backup would refuse every backup. Nor where
// someone without administrator rights could rename a folder on the way to it, or delete in
// one: restore refuses such a backup, so a run that made one would leave nothing to undo with.
#pragma once

#include <string>
#include <vector>

// Why the backup folder, given whole and, where links lead elsewhere, by where it leads (empty
// when the system cannot say), may not be used; empty when it may.
std::string BackupPlaceRefusal(const std::string &full, const std::string &finalForm);

// Why the backup folder may not serve a run with these targets: it is one of them, lies in one
// or holds one, as named or where the links on its way or on a target's lead; empty when none.
std::string BackupTargetRefusal(const std::string &folder,
                                const std::vector<std::string> &targets);
