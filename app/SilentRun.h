// The dialog program started by a deployment: given one of the installers' silent switches it
// runs the console's removal with no window at all and ends with the console's exit code.
#pragma once

// True when the arguments after the program's name hold a silent switch; exitCode is then the
// run's (1639 for a line the console would refuse). Without a silent switch nothing happens.
bool RunSilentlyIfAsked(int count, const char *const *arguments, int &exitCode);
