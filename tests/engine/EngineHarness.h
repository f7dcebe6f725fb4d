// What the engine tests share: an engine that records its status rows, scripts written to
// scratch files, the branch of the running family, and registry set-up that cleans after itself.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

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

// "win_nt" or "win_9x": the branch the running process reads, and the one it never reads.
std::string OwnBranch();
std::string OtherBranch();

// A section element with its op code (none when opCode is null) around its items.
std::string Section(const std::string &name, const char *opCode, const std::string &items);
// The seven sections, each with its usual op code and no items.
std::string EmptySections();

// Program Files as the system tells it, without the engine's help.
std::string ProgramFilesFolder();

// A registry key below a root, made with its parents and deleted with everything below it at
// destruction.
class CScratchKey {
public:
    CScratchKey(HKEY root, const std::string &subKey);
    ~CScratchKey();
    CScratchKey(const CScratchKey &) = delete;
    CScratchKey &operator=(const CScratchKey &) = delete;
    void SetValue(const std::string &name, DWORD type, const std::string &bytes) const;
    void SetString(const std::string &name, const std::string &text) const;
    const std::string &SubKey() const { return subKey_; }

private:
    HKEY root_;
    std::string subKey_;
};

// For the object's lifetime this process alone sees an empty key in place of
// HKEY_LOCAL_MACHINE, so the system cannot tell it where Program Files is; nothing else in the
// prefix notices.
class CMachineKeyHidden {
public:
    explicit CMachineKeyHidden(const std::string &standIn);
    ~CMachineKeyHidden();
    CMachineKeyHidden(const CMachineKeyHidden &) = delete;
    CMachineKeyHidden &operator=(const CMachineKeyHidden &) = delete;
    bool Hidden() const { return overridden_; }

private:
    CScratchKey standIn_;
    bool overridden_;
};

bool KeyExists(HKEY root, const std::string &subKey);
bool ValueExists(HKEY root, const std::string &subKey, const std::string &name);

}  // namespace enginetest
