// The names of the result and exit codes, and the lines that close a --log file.
#include "LogEnding.h"

#include <cstdio>

#include "ConsoleCommands.h"
#include "OperationResults.h"

namespace {

// One row of a table that pairs a code with its fixed wording.
struct CodeMeaning {
    int code;
    const char *meaning;
};

// The first word is the outcome the console's lines give such an item.
const CodeMeaning kResultMeanings[] = {
    {kResultDone, "done"},
    {kResultRegKeyNotFound, "not found: no such key"},
    {kResultRegPathWithoutSeparator, "failed: a key path without a root"},
    {kResultRegRootUnknown, "failed: an unknown registry root"},
    {kResultRegKeyDeleteRefused, "failed: the key could not be deleted"},
    {kResultRegValueDeleteRefused, "failed: the value could not be deleted"},
    {kResultNotFound, "not found"},
    {kResultScheduledAtRestart, "at restart: queued for the next restart"},
    {kResultVersionQueryFailed, "failed: the Windows version could not be read"},
    {kResultUnknownPlatform, "failed: an unknown Windows family"},
    {kResultNotAFolder, "failed: not a folder"},
    {kResultScheduleFailed, "failed: could not be queued for the restart"},
    {kResultIsAFolder, "failed: a folder, not a file"},
    {kResultEmptyFolderRemovalFailed, "failed: the emptied folder could not be removed"},
    {kResultCannotListFolder, "failed: the folder could not be listed"},
    {kResultShellFolderUnavailable, "not found: the shell folder is not available"},
    {kResultUnknownCode, "failed: an unknown op code"},
    {kResultFolderUnavailable, "not found: the folder keyword stands for no folder here"},
    {kResultAppPathEmpty, "not found: no installation folder"},
    {kResultRegPathIsRoot, "refused: a registry root or a protected key"},
    {kResultProtectedFolder, "refused: a protected folder"},
    {kResultShortcutTargetEmpty, "refused: a shortcut search without a target"},
    {kResultNotSaved, "failed: the backup could not save it"},
    {kResultToolRefused, "refused: a tool from outside the tools folder"},
    {kResultFolderNotEmpty, "kept: not empty"},
    {kResultRegKeyNotEmpty, "kept: the key is not empty"},
};

// Kept apart from the result codes, so a number is looked up only among the codes of its own sort.
// A code added without a row here still prints, but with no words after it.
const CodeMeaning kExitMeanings[] = {
    {kRunDone, "done"},
    {kRunScriptError, "the script could not be used"},
    {kRunNotAdministrator, "no administrator rights; nothing was changed"},
    {kRunCancelled, "cancelled; what was done is kept and listed"},
    {kRunItemsFailed, "an item was refused or could be neither removed nor queued"},
    {kRunAnotherInProgress, "another run is in progress; nothing was changed"},
    {kExitBadCommandLine, "the command line cannot be used"},
    {kRunDoneRestartNeeded, "done; a restart is needed to finish"},
};

// Searches from the top, so the first row with the code wins. An unknown code gives an empty
// string, never null, which lets callers print the result or test its first character without a
// null check.
const char *Meaning(const CodeMeaning *table, size_t count, int code)
{
    for (size_t index = 0; index < count; ++index)
        if (table[index].code == code)
            return table[index].meaning;
    return "";
}

}  // namespace

const char *ResultCodeMeaning(int result)
{
    // The division gives the row count only because the array itself is visible here; on a pointer
    // it would give a wrong number.
    return Meaning(kResultMeanings, sizeof kResultMeanings / sizeof kResultMeanings[0], result);
}

const char *ExitCodeMeaning(int exitCode)
{
    return Meaning(kExitMeanings, sizeof kExitMeanings / sizeof kExitMeanings[0], exitCode);
}

void CLogEnding::Write(const std::string &logPath, const std::vector<std::string> &lines,
                       int exitCode, bool restartNeeded) const
{
    // An empty path means there is no log to close.
    if (logPath.empty())
        return;
    // Append mode keeps what the log already holds and creates the file if it is absent. A file
    // that cannot be opened is passed over silently, and the caller gets no sign of it.
    FILE *file = fopen(logPath.c_str(), "at");
    if (file == nullptr)
        return;
    fputs("---- Outcome\n", file);
    // Each line is passed as an argument, not as the format, so a percent sign in a path is
    // printed as it stands.
    for (const std::string &line : lines)
        fprintf(file, "%s\n", line.c_str());
    std::string codes;
    for (int result : results_) {
        const char *meaning = ResultCodeMeaning(result);
        // Codes are joined with "; ", each followed by its meaning. One without a meaning stands
        // as the bare number, with no space after it: two such codes, 901 and 902, would read
        // "901; 902".
        codes += (codes.empty() ? "" : "; ") + std::to_string(result) +
                 (meaning[0] != '\0' ? std::string(" ") + meaning : std::string());
    }
    // With no results recorded the line is left out, rather than written with nothing after the
    // colon.
    if (!codes.empty())
        fprintf(file, "Result codes in this log: %s\n", codes.c_str());
    fprintf(file, "Exit code %d: %s\n", exitCode, ExitCodeMeaning(exitCode));
    // The answer is the caller's flag, not worked out from the exit code, so the two lines agree
    // only if the caller passes matching values.
    fprintf(file, "Restart needed: %s\n", restartNeeded ? "yes" : "no");
    fclose(file);
}
