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
#include "Sha256.h"
#include "ShortcutEnds.h"
#include "SystemProcesses.h"
#include "ToolTrust.h"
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

// The digest a sha256 attribute would give the file; empty when it cannot be read.
std::string Sha256OfFile(const std::string &path)
{
    HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    COwnedHandle file(opened);
    if (!file.Valid())
        return std::string();
    CSha256 hash;
    char buffer[16384];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        hash.Add(buffer, read);
    return hash.HexDigest();
}

// A process the run passes over, whatever machine it runs on, or where it runs from the Windows
// folder, as one of this name here would.
void CheckProcess(const std::string &name, std::vector<std::string> &findings,
                  std::vector<std::string> &notes)
{
    if (IsCoreProcessName(name)) {
        findings.push_back("process " + Quoted(name) +
                           " is one of Windows' core processes: a run refuses to stop it");
        return;
    }
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos)
        return;
    char folders[2][MAX_PATH] = {};
    UINT lengths[2] = {GetWindowsDirectoryA(folders[0], MAX_PATH),
                       GetSystemDirectoryA(folders[1], MAX_PATH)};
    for (int index = 0; index < 2; ++index) {
        if (lengths[index] == 0 || lengths[index] >= MAX_PATH)
            continue;
        std::string program = JoinPath(folders[index], name);
        DWORD attributes = GetFileAttributesA(program.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        notes.push_back("process " + Quoted(name) + " is also a program of the Windows folder (" +
                        program + "): a run passes over every process of this name whose "
                        "program lies there");
        return;
    }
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

// Matched by its end, a target that names no file matches every program's shortcut. An empty
// one the item's own check names.
void CheckShortcutEnd(const std::map<std::string, std::string> &values,
                      std::vector<std::string> &findings)
{
    std::map<std::string, std::string>::const_iterator target = values.find("target_name");
    std::map<std::string, std::string>::const_iterator keyword = values.find("rel_target");
    if (target == values.end() || target->second.empty() ||
        (keyword != values.end() && !keyword->second.empty()) || EndNamesAFile(target->second))
        return;
    findings.push_back("target_name " + Quoted(target->second) +
                       " names no file: matched by the end of a shortcut's target it would "
                       "match every program's shortcut, and a run refuses it; name the program "
                       "(\"Product.exe\") with rel_target=\"app_path\"");
}

void CheckShortcut(const std::map<std::string, std::string> &values,
                   std::vector<std::string> &findings)
{
    CheckShortcutEnd(values, findings);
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

// The tool as it lies beside the script now: its pin, and who could have planted it.
void CheckToolContent(const std::string &program, const std::string &name,
                      const std::map<std::string, std::string> &values,
                      std::vector<std::string> &findings, std::vector<std::string> &notes)
{
    std::map<std::string, std::string>::const_iterator pin = values.find("sha256");
    const bool pinned = pin != values.end() && !pin->second.empty();
    if (pinned && !IsSha256Hex(pin->second)) {
        findings.push_back("tool " + Quoted(name) + " has sha256 " + Quoted(pin->second) +
                           ", which is no SHA-256 digest (64 hexadecimal digits): a run refuses "
                           "the tool");
        return;
    }
    COwnedHandle held;
    if (pinned && PlantedToolRefusal(program, pin->second, true, held).Refused()) {
        findings.push_back("tool " + Quoted(name) + " beside the script does not have the "
                           "content its sha256 names: a run refuses it");
        return;
    }
    if (pinned || GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    PathRefusal planted = PlantedToolRefusal(program, "", true, held);
    if (planted.Refused())
        notes.push_back("tool " + Quoted(name) + " is refused by a run with administrator "
                        "rights where it lies now: " + planted.reason +
                        "; ship it in a folder only administrators can write, or pin it with "
                        "sha256=\"" + Sha256OfFile(program) + "\"");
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
    CheckToolContent(program, name, values, findings, notes);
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
    else if (section == "kill_processes" && values.count("target_name") != 0)
        CheckProcess(values.at("target_name"), findings, notes);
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
