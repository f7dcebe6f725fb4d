// Finding the script and the folder its tool programs lie in.
#include "ScriptLocation.h"

#include <windows.h>

#include <vector>

namespace {

// Locates the script and its folder by cutting paths after the last separator, which stays:
// "C:\a\b.xml" gives "C:\a\", a bare name gives an empty string.
std::string FolderOf(const std::string &path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace

std::string ResolveScriptPath(const std::string &given)
{
    if (!given.empty())
        return given;
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A length of MAX_PATH means a truncated path; the bare name is then relative to the current
    // directory.
    if (length == 0 || length >= MAX_PATH)
        return "config.xml";
    return FolderOf(std::string(module, length)) + "config.xml";
}

std::string ScriptFolder(const std::string &scriptPath)
{
    std::vector<char> full(MAX_PATH);
    DWORD length = GetFullPathNameA(scriptPath.c_str(), MAX_PATH, full.data(), nullptr);
    // For a buffer too small, the returned length includes the terminator, so it is the size to
    // allocate.
    if (length >= MAX_PATH) {
        full.resize(length);
        length = GetFullPathNameA(scriptPath.c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return FolderOf(scriptPath);
    return FolderOf(std::string(full.data(), length));
}
