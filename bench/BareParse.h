// The floor of every script-reading figure: the file parsed by Expat alone, read the way the
// script loader reads it (the same block size through the same C library), no tree built.
#pragma once

// withHandlers sets element and text handlers that do nothing, which tells Expat's own cost of
// reporting from the cost of a tree. False when the file cannot be read or does not parse.
bool BareExpatParse(const char *path, bool withHandlers);
