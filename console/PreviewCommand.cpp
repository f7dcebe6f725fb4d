// preview: a run whose system-changing calls are recorded instead of made.
#include "ConsoleCommands.h"

int RunPreviewCommand(const ConsoleArguments &)
{
    return kRunScriptError;
}
