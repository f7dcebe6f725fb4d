// What the tests under Wine share: unique names, scratch folders and registry keys, files,
// shortcuts, and the trace log.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"

namespace testsupport {

// A name no other test of this run uses: the prefix, the process id and a counter.
std::string UniqueName(const std::string &prefix);

// A fresh folder below the temporary folder, removed with everything in it at destruction.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &prefix = "scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// A registry key below a root, made with its parents and deleted with everything below it at
// destruction; in the registry view given (0, or KEY_WOW64_64KEY for the 64-bit one).
class ScratchKey {
public:
    ScratchKey(HKEY root, const std::string &subKey, REGSAM view = 0);
    ~ScratchKey();
    ScratchKey(const ScratchKey &) = delete;
    ScratchKey &operator=(const ScratchKey &) = delete;
    bool Created() const { return created_; }
    const std::string &SubKey() const { return subKey_; }
    bool Exists() const;
    bool HasValue(const std::string &name) const;
    // A value of the key, or of the key below it named by below, which is made when missing.
    void SetValue(const std::string &name, DWORD type, const std::string &bytes,
                  const std::string &below = std::string()) const;
    void SetString(const std::string &name, const std::string &text,
                   const std::string &below = std::string()) const;
    // A key below it, with every key between, empty where it was missing.
    void MakeSubKey(const std::string &below) const;
    // Deletes the key with everything below it now.
    void Delete() const;
    // For the object's lifetime this process alone sees this key in place of the predefined
    // root (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER); nothing else in the prefix notices. False
    // when the system refused.
    bool StandIn(HKEY predefined);

private:
    HKEY root_;
    std::string subKey_;
    REGSAM view_;
    bool created_;
    HKEY standingIn_ = nullptr;
    HKEY open_ = nullptr;
};

// The key made with every key above it that was missing, owned from the topmost of those, so
// that all that was made goes at destruction and the keys that were there stay; null when the
// key was there already.
std::unique_ptr<ScratchKey> ScratchKeyFromMissing(HKEY root, const std::string &subKey,
                                                  REGSAM view = 0);

// view: a KEY_WOW64_ access bit to look in one registry view of a 64-bit Windows, or 0.
bool KeyExists(HKEY root, const std::string &subKey, REGSAM view = 0);
bool ValueExists(HKEY root, const std::string &subKey, const std::string &name, REGSAM view = 0);
// Program Files as the system tells it, without the code under test; empty when it cannot.
std::string ProgramFilesFolder();

// Sets (or, with a null value, removes) one environment variable of this process for the
// object's lifetime, then puts back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const char *value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadValue_;
};

// Removes a folder tree by force, without the code under test (attributes cleared first).
void RemoveTree(const std::string &path);
// The text's lines without their line ends (LF or CR LF); a last line end starts no line.
std::vector<std::string> SplitLines(const std::string &text);
bool Exists(const std::string &path);
void MakeFolder(const std::string &path);

// Switches the diagnostic log on into a file of its own for the object's lifetime; Lines()
// gives the messages logged so far without their time and process prefix.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;
    std::vector<std::string> Lines() const;
    bool Contains(const std::string &line) const;
    const std::string &FilePath() const { return file_; }

private:
    std::string file_;
    int previousEnabled_;
    std::string previousPath_;
};

// Writes a real shortcut file to the target through the shell-link object; false when the
// shell could not make or save it.
bool MakeShortcut(const std::string &shortcutPath, const std::string &target);
// A shortcut to a shell folder given by its CSIDL, such as the computer folder, that is no file
// and so gives no target path.
bool MakeFolderItemShortcut(const std::string &shortcutPath, int folderId);

// Starts the command line as a process with the default startup information; application,
// when given, names the program file instead of the command line's first word. False, with the
// system's error, when it cannot start; else the caller closes both handles of process.
bool StartProcess(const std::string &commandLine, PROCESS_INFORMATION &process, DWORD flags = 0,
                  const char *application = nullptr, const char *workingFolder = nullptr);

// A host symbolic link inside the prefix, made with ln -s in the link's folder and removed with
// rm at destruction (no Win32 call can remove one under Wine). Windows programs see a link to
// a folder as a folder with the reparse attribute (0x410). A link to a file they see as a plain
// file, and DeleteFileA on it removes its target: a Wine artefact (on Windows the link carries
// the reparse attribute and goes by itself), so tests make folder links only.
class CHostLink {
public:
    // target is written for the host: "/" separators, relative to the link's folder.
    CHostLink(const std::string &folder, const std::string &name, const std::string &target);
    ~CHostLink();
    CHostLink(const CHostLink &) = delete;
    CHostLink &operator=(const CHostLink &) = delete;
    bool Made() const { return made_; }
    const std::string &Path() const { return path_; }

private:
    std::string folder_;
    std::string name_;
    std::string path_;
    bool made_;
};
// Where link-swapper.sh, which runs a test program in a prefix of its own, takes its requests;
// it exists only in such a run.
extern const char kSwapFolder[];
// Asks the host-side loop of link-swapper.sh to rename the folder and put a link to target in
// its place (an empty target takes the link away again); false when it did not within 10 s.
bool SwapFromHost(const std::string &folder, const std::string &target);

// The host form of the way from one folder up to the root of its drive ("../../"), for a link
// target that leads elsewhere on the drive.
std::string UpToDriveRoot(const std::string &folder);

// Folder of the test programs, and the source tree, from the environment CTest sets.
std::string TestBinFolder();
std::string SourceFolder();

}  // namespace testsupport
