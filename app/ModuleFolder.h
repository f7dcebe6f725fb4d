// The folder part of a program path, cut so that a trailing "\" stays.
#pragma once

// Cuts path right after its last backslash, found character by character in the current
// multibyte code page (a DBCS trail byte equal to '\' is not a separator). A path without a
// backslash stays as it is.
void CutAfterLastBackslash(char *path);
