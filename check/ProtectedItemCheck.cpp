// The check's rules for protected folders and keys, paths and tools, asked of the same code a
// run asks, so that the check names exactly what a run would refuse.
#include "ProtectedItemCheck.h"

#include <windows.h>

#include <cstring>
#include <map>

#include "AsciiCase.h"
#include "CanonicalPath.h"
#include "DebugTrace.h"
#include "PathGuard.h"
#include "ProtectedKeys.h"
#include "UninstallOperations.h"

namespace {

const char *const kDevicePrefixes[] = {"\\\\?\\", "\\\\.\\", "\\??\\", "//?/", "//./"};
const char kBatchCharacters[] = "&|<>^";

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

bool HasDevicePrefix(const std::string &path)
{
    for (const char *prefix : kDevicePrefixes)
        if (path.compare(0, strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// True when the name, read below a folder, reaches above that folder at some point.
bool ClimbsOut(const std::string &name)
{
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        while (!part.empty() && part[part.size() - 1] == ' ')
            part.erase(part.size() - 1);
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// The findings about a path written without a keyword: its form.
void CheckForm(const char *attribute, const std::string &path, std::vector<std::string> &findings)
{
    if (path.empty())
        return;
    std::string canonical;
    PathForm form = CanonicalPath(path, canonical);
    if (form != kPathFull) {
        findings.push_back(std::string(attribute) + " " + Quoted(path) + " is " +
                           PathFormProblem(form) + ": a run refuses it");
        return;
    }
    if (HasDevicePrefix(path))
        findings.push_back(std::string(attribute) + " " + Quoted(path) +
                           " is written in a device form, which a run reads as " + canonical +
                           ": write it so");
}

// The folder the item names, where the script and this machine tell it; empty otherwise.
std::string NamedFolder(CUninstallOperations &operations, const std::string &name,
                        const std::string &keyword)
{
    std::string path = name;
    if (!keyword.empty()) {
        // The installation folder is known only to a run.
        if (AsciiLowered(keyword) == "app_path")
            return std::string();
        std::string folder;
        CTraceSilence quiet;
        if (operations.GetSpecialFolder(keyword.c_str(), folder) != kResultDone)
            return std::string();
        path = JoinPath(folder, name);
    }
    std::string canonical;
    return CanonicalPath(path, canonical) == kPathFull ? canonical : std::string();
}

void CheckProtectedFolder(CUninstallOperations &operations, const std::string &name,
                          const std::string &keyword, std::vector<std::string> &findings)
{
    std::string folder = NamedFolder(operations, name, keyword);
    if (folder.empty())
        return;
    PathRefusal refusal = FolderRefusal(operations, folder);
    if (!refusal.Refused())
        return;
    std::string named = keyword.empty() ? "name " + Quoted(name)
                                        : "name " + Quoted(name) + " below " + keyword;
    findings.push_back(named + " is " + folder + ": a run refuses it, as " + refusal.Text());
}

void CheckNameBelowKeyword(const char *attribute, const std::string &name,
                           const std::string &keyword, std::vector<std::string> &findings)
{
    if (ClimbsOut(name))
        findings.push_back(std::string(attribute) + " " + Quoted(name) + " climbs out of the " +
                           keyword + " folder with \"..\"");
}

void CheckFileOrFolder(CUninstallOperations &operations, const std::string &opCode,
                       const std::map<std::string, std::string> &values,
                       std::vector<std::string> &findings)
{
    const std::string &name = values.at("name");
    const std::string &keyword = values.at("path");
    if (keyword.empty())
        CheckForm("name", name, findings);
    else
        CheckNameBelowKeyword("name", name, keyword, findings);
    if (opCode == "del_folder")
        CheckProtectedFolder(operations, name, keyword, findings);
}

void CheckShortcut(const std::map<std::string, std::string> &values,
                   std::vector<std::string> &findings)
{
    std::map<std::string, std::string>::const_iterator path = values.find("path");
    if (path == values.end())
        return;
    std::map<std::string, std::string>::const_iterator keyword = values.find("rel_shortcut");
    if (keyword == values.end() || keyword->second.empty())
        CheckForm("path", path->second, findings);
    else
        CheckNameBelowKeyword("path", path->second, keyword->second, findings);
}

void CheckKey(CUninstallOperations &operations, const std::string &keyPath,
              std::vector<std::string> &findings)
{
    HKEY root = nullptr;
    std::string subKey;
    // What does not parse, or names a whole root, the registry path rule reports.
    if (operations.ParseRegistryPath(keyPath.c_str(), root, subKey) != kResultDone ||
        subKey.find_first_not_of('\\') == std::string::npos)
        return;
    std::string met = operations.ProtectedKeys().Met(root, subKey);
    if (!met.empty())
        findings.push_back("key " + Quoted(keyPath) + " is or holds the protected key " + met +
                           ": a run refuses it");
}

void CheckTool(const std::string &toolsFolder, const std::map<std::string, std::string> &values,
               std::vector<std::string> &findings, std::vector<std::string> &notes)
{
    // The program as the run's reader joined it to the tools folder.
    const std::string &program = values.at("tool_name");
    std::string name = program.substr(toolsFolder.size());
    PathRefusal refusal = ToolRefusal(toolsFolder, program);
    if (refusal.Refused())
        findings.push_back("tool " + Quoted(name) + " is refused by a run: " + refusal.Text() +
                           "; a tool must lie in the tools folder or below it");
    std::string lowered = AsciiLowered(name);
    bool batch = lowered.size() > 4 && (lowered.compare(lowered.size() - 4, 4, ".bat") == 0 ||
                                        lowered.compare(lowered.size() - 4, 4, ".cmd") == 0);
    std::map<std::string, std::string>::const_iterator line = values.find("cmd_line");
    if (batch && line != values.end() &&
        line->second.find_first_of(kBatchCharacters) != std::string::npos)
        notes.push_back("tool " + Quoted(name) +
                           " is a batch file, which the system runs through its command "
                           "interpreter: that interpreter reads the & | < > ^ of its cmd_line " +
                           Quoted(line->second) + " itself");
}

}  // namespace

std::vector<ScriptFinding> ProtectedItemFindings(CUninstallOperations &operations,
                                                 const SectionLayout &layout,
                                                 const std::string &opCode,
                                                 const OperationRequest &request)
{
    std::map<std::string, std::string> values;
    for (const ItemAttribute &attribute : layout.attributes)
        if (attribute.name != nullptr)
            values[attribute.name] = request.*attribute.field;
    std::vector<std::string> findings;
    std::vector<std::string> notes;
    std::string section = layout.name;
    if ((section == "special_files" || section == "special_folders") && values.count("name") != 0 &&
        values.count("path") != 0)
        CheckFileOrFolder(operations, opCode, values, findings);
    else if (section == "shortcuts")
        CheckShortcut(values, findings);
    else if (section == "reg_keys" && values.count("name") != 0)
        CheckKey(operations, values.at("name"), findings);
    else if (section == "exec_tools" && values.count("tool_name") != 0)
        CheckTool(operations.toolsFolder, values, findings, notes);
    std::vector<ScriptFinding> all;
    for (const std::string &text : findings)
        all.push_back({0, text, kFindingError});
    for (const std::string &text : notes)
        all.push_back({0, text, kFindingNote});
    return all;
}

std::vector<std::string> InstallFolderFindings(CUninstallOperations &operations,
                                               const std::string &name)
{
    std::vector<std::string> findings;
    if (ClimbsOut(name)) {
        findings.push_back("<install_folder> name " + Quoted(name) +
                           " climbs out of Program Files with \"..\"");
        return findings;
    }
    std::string folder;
    {
        CTraceSilence quiet;
        if (operations.GetSpecialFolder("program_files", folder) != kResultDone)
            folder = kFallbackProgramFiles;
    }
    std::string programFiles;
    std::string installation;
    if (CanonicalPath(folder, programFiles) == kPathFull &&
        CanonicalPath(JoinPath(folder, name), installation) == kPathFull &&
        IsPathAtOrBelow(programFiles, installation))
        findings.push_back("<install_folder> name " + Quoted(name) +
                           " names Program Files itself: a run refuses every app_path item below "
                           "it");
    return findings;
}
