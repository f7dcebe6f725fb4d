// The dispatcher: one script item, by its section's op code, to the primitive that carries it out.
#include "UninstallOperations.h"

#include <cstring>
#include <vector>

#include "DebugTrace.h"

namespace {

// The name alone, or the name below the folder its keyword stands for. A keyword that cannot
// be resolved is logged here and its code returned, so the caller removes nothing.
int ResolvePath(CUninstallOperations &operations, const std::string &name,
                const std::string &keyword, std::string &path)
{
    if (keyword.empty()) {
        path = name;
        return kResultDone;
    }
    std::string folder;
    int result = operations.GetSpecialFolder(keyword.c_str(), folder);
    if (result != kResultDone) {
        DebugTrace("Error getting special folder:%s", keyword.c_str());
        return result;
    }
    path = JoinPath(folder, name);
    return kResultDone;
}

// ASCII only: the flag is a script keyword, and a locale must not change what "yes" means.
bool EqualsIgnoringCase(const std::string &text, const char *word)
{
    size_t length = strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

}  // namespace

int CUninstallOperations::ExecuteOperation(const char *opCode, const OperationRequest &request)
{
    if (opCode == nullptr)
        return kResultUnknownCode;

    if (strcmp(opCode, "del_regkey") == 0) {
        int result = DelRegKey(request.first.c_str());
        DebugTrace("DelRegKey %s returned %d", request.first.c_str(), result);
        return result;
    }

    if (strcmp(opCode, "del_regvalue") == 0) {
        std::string valueName;
        int resolved = ResolvePath(*this, request.second, request.third, valueName);
        if (resolved != kResultDone)
            return resolved;
        int result = DelRegValue(request.first.c_str(), valueName.c_str());
        DebugTrace("DelRegValue %s %s returned %d", request.first.c_str(), valueName.c_str(),
                   result);
        return result;
    }

    if (strcmp(opCode, "del_file") == 0) {
        std::string path;
        int resolved = ResolvePath(*this, request.first, request.second, path);
        if (resolved != kResultDone)
            return resolved;
        int result = DelFile(path.c_str());
        DebugTrace("DelFile %s returned %d", path.c_str(), result);
        return result;
    }

    if (strcmp(opCode, "del_folder") == 0) {
        std::string path;
        int resolved = ResolvePath(*this, request.first, request.second, path);
        if (resolved != kResultDone)
            return resolved;
        int result = DelDir(path.c_str());
        DebugTrace("DelDir %s returned %d", path.c_str(), result);
        return result;
    }

    if (strcmp(opCode, "del_shortcut") == 0) {
        std::string path;
        int resolved = ResolvePath(*this, request.first, request.third, path);
        if (resolved != kResultDone)
            return resolved;
        std::string target;
        resolved = ResolvePath(*this, request.second, request.fourth, target);
        if (resolved != kResultDone)
            return resolved;
        // A target built below a keyword's folder is a whole path; a bare one is only its end.
        int exact = request.fourth.empty() ? 0 : 1;
        int result = DelShortcut(path.c_str(), target.c_str(), exact);
        DebugTrace("DelShortcut %s %s %d returned %d", path.c_str(), target.c_str(), exact, result);
        return result;
    }

    if (strcmp(opCode, "kill_process") == 0) {
        DebugTrace("Calling kill process for %s", request.first.c_str());
        KillProcess(request.first.c_str());
        // Whether the program was running or not, the phase goes on the same way.
        return kResultDone;
    }

    if (strcmp(opCode, "exec_tool") == 0) {
        std::string command = "\"" + request.first + "\" " + request.second;
        // The call may write into its command line, so it gets a buffer of its own.
        std::vector<char> commandLine(command.begin(), command.end());
        commandLine.push_back('\0');
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started;
        memset(&started, 0, sizeof started);
        if (!systemCalls.createProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, nullptr, &startup, &started)) {
            DWORD error = GetLastError();
            DebugTrace("CreateProcess(%s) Failed with %#x", command.c_str(),
                       static_cast<unsigned>(error));
            return static_cast<int>(error);
        }
        DebugTrace("CreateProcess(%s) Succedeed", command.c_str());
        // A preview's recording launch starts nothing and hands back no handles.
        if (started.hProcess != nullptr && EqualsIgnoringCase(request.third, "yes"))
            WaitForSingleObject(started.hProcess, toolWaitMilliseconds);
        if (started.hProcess != nullptr)
            CloseHandle(started.hProcess);
        if (started.hThread != nullptr)
            CloseHandle(started.hThread);
        return kResultDone;
    }

    return kResultUnknownCode;
}
