// The texts a run shows, as the dialog and the console show them: the status rows, the order
// of a version's rows, and the errors that end a load or a run.
#pragma once

#include "SectionTable.h"

// The status column of a row: "Ok" when its step worked, "Failed" when not.
const char *RowStatusText(int ok);

// The row added once the script is loaded, before the run's own rows.
extern const char kLoadedRowText[];

// The rows of every version, in the order a run reports them: where it was installed, the
// system type, one row for each section's phase in table order, and its end, the display name
// following the prefix.
extern const char kInstallPathRowText[];
extern const char kSystemTypeRowText[];
extern const char kUninstalledRowPrefix[];
const int kInstallPathRow = 0;
const int kSystemTypeRow = 1;
const int kFirstPhaseRow = 2;
const int kUninstalledRow = kFirstPhaseRow + static_cast<int>(kSectionCount);
const int kRowsPerVersion = kUninstalledRow + 1;

// What GetErrorText gives after a run that stopped before its first row.
extern const char kNoScriptText[];
extern const char kNoVersionsText[];
extern const char kVersionCountMismatchText[];

// The lines shown in front of GetErrorText's when a load or a run fails.
extern const char kLoadFailedText[];
extern const char kRunFailedText[];
