// The window class of the header's drag popups: the default window procedure, an arrow
// cursor, and the screen beneath saved while it shows.
#pragma once

#include <windows.h>

// Registers the class once per program, with the background of its first registration, which
// must live as long as the program (a system colour, or none); CResourceException when that
// fails.
void RegisterPopupWindowClass(const char* className, HBRUSH background);
