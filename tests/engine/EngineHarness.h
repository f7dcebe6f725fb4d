// What the engine tests share: an engine that records its status rows, scripts written to
// scratch files, and the branch of the running family.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "ScriptBuilder.h"
#include "TestSupport.h"
#include "UninstallEngine.h"

namespace enginetest {

struct StatusRow {
    std::string text;
    int ok;
    bool operator==(const StatusRow &other) const
    {
        return text == other.text && ok == other.ok;
    }
};

inline std::ostream &operator<<(std::ostream &out, const StatusRow &row)
{
    return out << (row.ok ? "Ok     " : "Failed ") << '"' << row.text << '"';
}

// The engine with a callback that keeps every row and the test programs' folder as its tools
// folder; scripts are written to a scratch folder.
class CRecordingEngine {
public:
    CRecordingEngine();
    // Writes the text as a script file and loads it: LoadScript's result.
    int Load(const std::string &xml);
    // Run, then UnloadScript, as the worker does.
    int RunAndUnload();

    CUninstallEngine engine;
    std::vector<StatusRow> rows;

private:
    static int Record(const char *text, int ok, void *context);
    testsupport::ScratchFolder scripts_;
    int loads_;
};

// The ten rows of one version: the path row, then the seven phases as given, then the last.
std::vector<StatusRow> VersionRows(const std::string &displayName, int pathOk,
                                   const std::vector<int> &phases);
// All seven phases with the same result.
std::vector<int> AllPhases(int ok);
std::vector<StatusRow> Concatenate(const std::vector<StatusRow> &first,
                                   const std::vector<StatusRow> &second);

}  // namespace enginetest
