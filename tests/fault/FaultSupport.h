// What the fault tests share: helper processes they start and always stop, and decoys that must
// come through a run untouched.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "ScriptBuilder.h"

namespace faulttest {

// A program started with an event name as its last argument, waited for until it sets the
// event, and stopped at destruction if it still runs.
class CHelperProcess {
public:
    CHelperProcess() : process_(nullptr), id_(0) {}
    ~CHelperProcess() { Stop(); }
    CHelperProcess(const CHelperProcess &) = delete;
    CHelperProcess &operator=(const CHelperProcess &) = delete;
    // The program, the arguments before the event name: true once the program is ready.
    bool Start(const std::string &program, const std::string &arguments);
    bool Running() const;
    // Waits up to the time given for the process to end: its exit code, or STILL_ACTIVE.
    DWORD ExitCode(DWORD waitMilliseconds) const;
    // Forced; true once the process has ended.
    bool Stop();
    DWORD Id() const { return id_; }
    const std::string &EventName() const { return eventName_; }

private:
    HANDLE process_;
    DWORD id_;
    std::string eventName_;
};

// A copy of a program of the test folder under a name of its own, in a scratch folder.
class CNamedProgram {
public:
    CNamedProgram(const std::string &program, const std::string &name);
    const std::string &Path() const { return path_; }

private:
    testsupport::ScratchFolder folder_;
    std::string path_;
};

// Files, folders and registry values that no run may touch: each remembers what it held.
class CDecoys {
public:
    CDecoys() = default;
    ~CDecoys();
    CDecoys(const CDecoys &) = delete;
    CDecoys &operator=(const CDecoys &) = delete;
    void File(const std::string &path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
    void Folder(const std::string &path);
    // A value below a key of HKEY_CURRENT_USER, made with its key; deleted at destruction.
    void Value(const std::string &subKey, const std::string &name);
    // What changed, one line for each decoy; empty when all came through.
    std::vector<std::string> Damage() const;

private:
    struct Entry {
        std::string path;
        bool folder;
        DWORD attributes;
        std::string bytes;
    };
    struct RegistryEntry {
        std::unique_ptr<testsupport::ScratchKey> key;
        std::string name;
    };
    std::vector<Entry> files_;
    std::vector<RegistryEntry> values_;
};

// Makes the folder with every missing folder above it.
void MakeFolders(const std::string &path);

// The ten rows of the one version, with the path row failed and every phase Ok.
std::vector<enginetest::StatusRow> AllOkRows();

}  // namespace faulttest
