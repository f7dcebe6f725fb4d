// The end of a --log file: the summary the console printed, the primitives' result codes met
// in the log with their meaning, the exit code with its meaning and whether a restart is
// still needed, so that whoever reads only the log's last lines knows the outcome.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ItemObserver.h"

// "kept: not empty" for 1030; empty for a code that has no name.
const char *ResultCodeMeaning(int result);
// "done; a restart is needed to finish" for 3010; empty for a code the console never ends with.
const char *ExitCodeMeaning(int exitCode);

// Watches the run for the result codes its items came to.
class CLogEnding : public IItemObserver {
public:
    void OnItem(const ItemReport &report) override { results_.insert(report.result); }

    // Appends the ending to the log file; nothing without one. The lines are the summary as
    // printed; restartNeeded is whether anything waits for the restart.
    void Write(const std::string &logPath, const std::vector<std::string> &lines, int exitCode,
               bool restartNeeded) const;

private:
    std::set<int> results_;
};
