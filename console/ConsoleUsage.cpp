// The text --help prints, and the line printed with every refused command line.
#include "ConsoleArguments.h"

// Supplies the program's two fixed usage texts, a short one that goes with an error and a long one
// for --help. Both functions return string literals, which last as long as the program, so callers
// neither free nor copy them. RunConsole prints the short text to standard error and the long one
// to standard output, with exit code 0.
const char *ConsoleUsageLine()
{
    // The literals are joined into one string, so each line carries its own newline. The last one
    // is needed, because RunConsole prints its "Try UninstallConsole.exe --help." directly after
    // this text.
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE] [--backup DIR]\n"
           "       UninstallConsole.exe restore DIR [--force]\n";
}

// Printed with fputs, which adds no newline and gives a percent sign no meaning, so the text has
// to end its own last line and needs no escaping.
const char *ConsoleUsageText()
{
    // The numbers are typed in by hand and are not taken from the constants: 3010 is
    // kRunDoneRestartNeeded, 5 is kRunNotAdministrator, 1639 is kExitBadCommandLine. A change to
    // one of those, or to a switch's row in the table, has to be made here as well.
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE] [--all-users]\n"
           "                            [--backup DIR] [--json] [--strict]\n"
           "       UninstallConsole.exe restore DIR [--force]\n"
           "\n"
           "SCRIPT is the configuration script; without it, config.xml beside this program.\n"
           "Tool programs of exec_tools items are taken from the script's folder.\n"
           "\n"
           "Commands:\n"
           "  check    Reports, with line numbers, what the tool would ignore or get wrong in\n"
           "           the script (errors) and what is worth knowing (notes). Exit code 0\n"
           "           without errors, 1 with errors, 2 when the script cannot be loaded.\n"
           "  preview  Lists what a run would remove on this machine, what it would stop and\n"
           "           start, what it would not find, and what would wait for a restart and\n"
           "           why. Nothing is changed. Exit code 0, or 1 on a script-level error.\n"
           "  run      Removes the product as the dialog tool does, without asking and without\n"
           "           restarting; prints each status row with what became of its items, then\n"
           "           a summary. Needs administrator rights. Exit code 0 when done, 3010 when\n"
           "           done and a restart is needed, 1603 when an item was refused or could be\n"
           "           neither removed nor queued, 1 on a script-level error, 5 without\n"
           "           administrator rights (nothing changed).\n"
           "  restore  Puts back what a run with --backup saved in DIR and is absent now, and\n"
           "           takes the run's restart-time removals of it out of the queue. What\n"
           "           exists is kept and listed (--force puts it back). Exit code 0 when\n"
           "           everything is back, 1603 when something was kept or could not be\n"
           "           restored, 1 when DIR holds no backup.\n"
           "\n"
           "Options:\n"
           "  --log FILE   Appends a header and the diagnostic log to FILE (preview and run);\n"
           "               /log FILE and /l*v FILE are read the same way.\n"
           "  --all-users  The items of a user's own (HKCU keys and values, desktop and start\n"
           "               menu items) act for every user profile of the machine as well as\n"
           "               for the account the program runs as (preview and run).\n"
           "  --backup DIR Saves everything the run removes in DIR, new or empty (run).\n"
           "  --force      Overwrites what exists (restore).\n"
           "  --json       Prints one JSON document in place of the text (check, preview\n"
           "               and run; docs/json-output.md gives its shape).\n"
           "  --strict     Notes count as problems too, and make the exit code 1 (check).\n"
           "  /quiet, /qn, /norestart  Accepted and change nothing: the console never asks\n"
           "               and never restarts Windows.\n"
           "  --help       Prints this text.\n"
           "\n"
           "A command line that cannot be used ends with exit code 1639.\n";
}
