// The check's rules for protected folders and keys, paths and tools, asked of the same code a
// run asks, so that the check names exactly what a run would refuse.
#include "ProtectedItemCheck.h"

#include <windows.h>

#include <cstring>

#include "AsciiCase.h"
#include "CanonicalPath.h"
#include "DebugTrace.h"
#include "ItemCheck.h"
#include "KeyRules.h"
#include "PathGuard.h"
#include "ProfileFolders.h"
#include "Sha256.h"
#include "ShortcutEnds.h"
#include "SystemProcesses.h"
#include "ToolTrust.h"
#include "UninstallOperations.h"

namespace {

using scriptcheck::AttributeName;

// Compared literally by HasDevicePrefix, so the backslash and the slash spelling of a form each
// need an entry of their own.
const char *const kDevicePrefixes[] = {"\\\\?\\", "\\\\.\\", "\\??\\", "//?/", "//./"};
// One of these in a batch tool's command line is enough for CheckTool's note. The note's text
// spells out the same five characters, so a change here needs one there too.
const char kBatchCharacters[] = "&|<>^";

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

bool HasDevicePrefix(const std::string &path)
{
    // A path shorter than the prefix simply compares unequal, since compare cuts the length to
    // what the path has; an empty path needs no test of its own.
    for (const char *prefix : kDevicePrefixes)
        if (path.compare(0, strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// True when the name, read below a folder, reaches above that folder at some point.
bool ClimbsOut(const std::string &name)
{
    // Every item's name is asked, and the parts are read in place.
    int depth = 0;
    // The depth counts the folders entered so far: "a\..\b" goes 1, 0, 1 and stays inside, while
    // "a\..\..\b" goes 1, 0, -1 and climbs out.
    size_t start = 0;
    // The bound includes size(), so an empty name, or the part after a trailing separator, still
    // makes one turn; that part is empty and leaves the depth alone.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsPathSeparator(name[end]))
            ++end;
        // Trailing spaces are cut before the part is compared, so ".. " counts as "..", and a part
        // of spaces alone counts as empty.
        size_t last = end;
        while (last > start && name[last - 1] == ' ')
            --last;
        size_t length = last - start;
        if (length == 2 && name[start] == '.' && name[start + 1] == '.') {
            // Answers at the first step above the folder, so "..\a\b" climbs out although its
            // later parts would bring the depth back up.
            if (--depth < 0)
                return true;
        } else if (length > 0 && !(length == 1 && name[start] == '.')) {
            // Empty parts from doubled separators and "." do not get here: counted as folders,
            // they would hide a later ".." that leaves the folder.
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// The digest a sha256 attribute would give the file; empty when it cannot be read.
std::string Sha256OfFile(const std::string &path)
{
    // Sharing for reading alone makes the open fail while another process has the file open for
    // writing; the caller then gets the empty string.
    HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    COwnedHandle file(opened);
    if (!file.Valid())
        return std::string();
    CSha256 hash;
    char buffer[16384];
    DWORD read = 0;
    // Read in pieces, so a large file needs no large buffer: 40000 bytes come as 16384, 16384 and
    // 7232, and a read of 0 bytes ends the loop.
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        hash.Add(buffer, read);
    return hash.HexDigest();
}

// A process the run passes over, whatever machine it runs on, or where it runs from the Windows
// folder, as one of this name here would.
void CheckProcess(const std::string &name, std::vector<std::string> &findings,
                  std::vector<std::string> &notes)
{
    // Asked first and final: for a core process the error stands alone, without a note about the
    // same name from the folder search below.
    if (IsCoreProcessName(name)) {
        findings.push_back("process " + Quoted(name) +
                           " is one of Windows' core processes: a run refuses to stop it");
        return;
    }
    // A separator or colon could lead the joined path away from the Windows folder, and an empty
    // name would give no program, so such names are not looked up.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos)
        return;
    char folders[2][MAX_PATH] = {};
    UINT lengths[2] = {GetWindowsDirectoryA(folders[0], MAX_PATH),
                       GetSystemDirectoryA(folders[1], MAX_PATH)};
    for (int index = 0; index < 2; ++index) {
        // Both calls return 0 on failure and, where the buffer is too small, the size they need;
        // in either case the buffer holds no path to join.
        if (lengths[index] == 0 || lengths[index] >= MAX_PATH)
            continue;
        std::string program = JoinPath(folders[index], name);
        DWORD attributes = GetFileAttributesA(program.c_str());
        // A folder that happens to bear the process's name is no program, so the search goes on to
        // the next place.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        notes.push_back("process " + Quoted(name) + " is also a program of the Windows folder (" +
                        program + "): a run passes over every process of this name whose "
                        "program lies there");
        // Ends at the first find, so a program that lies in both folders, as notepad.exe does,
        // gives one note, with its path in the Windows folder.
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
    // Forms other than a full path end here, which keeps the message below to paths that have a
    // canonical text to show.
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
    // An empty result means that the folder cannot be told, and CheckProtectedFolder then says
    // nothing. This holds for a keyword whose lookup fails as well as for a name that is no full
    // path.
    std::string path = name;
    if (!keyword.empty()) {
        // The installation folder is known only to a run.
        const FolderKeyword *row = FindFolderKeyword(keyword);
        if (row != nullptr && row->source == kFromAppPath)
            return std::string();
        std::string folder;
        // Declared ahead of the lookup because it acts for as long as it lives, here to the end of
        // the block.
        CTraceSilence quiet;
        if (operations.GetSpecialFolder(keyword.c_str(), folder) != kResultDone)
            return std::string();
        // Joined before the canonical form is taken, so that the protection rule judges the folder
        // the two give together, not the name alone.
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
    PathRefusal refusal = FolderRefusal(operations.FolderRuleInputs(), folder);
    if (!refusal.Refused())
        return;
    std::string named = keyword.empty() ? "name " + Quoted(name)
                                        : "name " + Quoted(name) + " below " + keyword;
    findings.push_back(named + " is " + folder + ": a run refuses it, as " + refusal.Text());
}

void CheckNameBelowKeyword(const char *attribute, const std::string &name,
                           const std::string &keyword, std::vector<std::string> &findings)
{
    // The keyword supplies the start of the path, so the name need not be a full path and
    // CheckForm is not asked; leaving that folder is what is looked for instead.
    if (ClimbsOut(name))
        findings.push_back(std::string(attribute) + " " + Quoted(name) + " climbs out of the " +
                           keyword + " folder with \"..\"");
}

// Whether the op code, as the section gives it, removes a folder with what it holds.
bool RemovesFolders(const std::string &opCode)
{
    // Goes by the op code, since a section whose layout targets files can be given an op code that
    // removes folders. An unknown op code finds no row and counts as removing none.
    const OperationKind *kind = FindOperation(opCode.c_str());
    return kind != nullptr && kind->target == kTargetFolder;
}

void CheckFileOrFolder(CUninstallOperations &operations, const SectionLayout &layout,
                       const std::string &opCode, const OperationRequest &request,
                       std::vector<std::string> &findings)
{
    // The caller has seen that the section names its files.
    const char *attribute = AttributeFilling(layout, kFileName)->name;
    // kFileName and its like are pointers to members of OperationRequest, and several of them
    // share a member. What a member holds depends on the section's kind, which
    // ProtectedItemFindings has settled before it calls this.
    const std::string &name = request.*kFileName;
    const std::string &keyword = request.*kFileKeyword;
    if (keyword.empty())
        CheckForm(attribute, name, findings);
    else
        CheckNameBelowKeyword(attribute, name, keyword, findings);
    // Comes in addition to the form check. A relative name still gets a single finding, because
    // NamedFolder returns empty for what is no full path.
    if (RemovesFolders(opCode))
        CheckProtectedFolder(operations, name, keyword, findings);
}

// Matched by its end, a target that names no file matches every program's shortcut. An empty
// one the item's own check names.
void CheckShortcutEnd(const SectionLayout &layout, const OperationRequest &request,
                      std::vector<std::string> &findings)
{
    // The section has to fill the target attribute, and a target with a keyword is not judged by
    // its end; what is left is put to EndNamesAFile.
    const std::string &target = request.*kTargetName;
    if (AttributeFilling(layout, kTargetName) == nullptr || target.empty() ||
        !(request.*kTargetKeyword).empty() || EndNamesAFile(target))
        return;
    findings.push_back(AttributeName(layout, kTargetName) + " " + Quoted(target) +
                       " names no file: matched by the end of a shortcut's target it would "
                       "match every program's shortcut, and a run refuses it; name the program "
                       "(\"Product.exe\") with rel_target=\"app_path\"");
}

void CheckShortcut(const SectionLayout &layout, const OperationRequest &request,
                   std::vector<std::string> &findings)
{
    // Comes before the return below, so that a section with a target but no shortcut name still
    // has its target judged.
    CheckShortcutEnd(layout, request, findings);
    if (AttributeFilling(layout, kShortcutName) == nullptr)
        return;
    // Held in a local because both checks below take a plain pointer, which is good only while
    // this string lives.
    std::string attribute = AttributeName(layout, kShortcutName);
    const std::string &keyword = request.*kShortcutKeyword;
    if (keyword.empty())
        CheckForm(attribute.c_str(), request.*kShortcutName, findings);
    else
        CheckNameBelowKeyword(attribute.c_str(), request.*kShortcutName, keyword, findings);
}

// Asked in the item's own view, as the run asks it: a key the system keeps in one view may be
// a product's in the other.
void CheckKey(CUninstallOperations &operations, const std::string &keyPath,
              const std::string &view, std::vector<std::string> &findings)
{
    HKEY root = nullptr;
    std::string subKey;
    // What does not parse, or names a whole root, the registry path rule reports.
    if (operations.ParseRegistryPath(keyPath.c_str(), root, subKey) != kResultDone ||
        subKey.find_first_not_of('\\') == std::string::npos)
        return;
    PathRefusal refusal = KeyRefusal(operations, root, subKey, RuleView(RegistryViewOf(view)));
    if (!refusal.Refused())
        return;
    // The protected table's refusal keeps the words it always had.
    bool held = refusal.reason == "it is or holds the protected key";
    // The choice of words hangs on comparing the refusal's reason with a fixed sentence: if
    // KeyRefusal words it otherwise, the second message appears instead of the first.
    findings.push_back("key " + Quoted(keyPath) +
                       (held ? " is or holds the protected key " + refusal.met
                             : " is refused: " + refusal.Text()) +
                       ": a run refuses it");
}

// A value the run asks the same rule about, its name below its keyword's folder where the
// check can tell that folder.
void CheckValue(CUninstallOperations &operations, const OperationRequest &request,
                std::vector<std::string> &findings)
{
    const std::string &keyPath = request.*kKeyPath;
    HKEY root = nullptr;
    std::string subKey;
    // A path that does not parse, an empty sub key and one of backslashes alone are passed over,
    // as in CheckKey.
    if (operations.ParseRegistryPath(keyPath.c_str(), root, subKey) != kResultDone ||
        subKey.find_first_not_of('\\') == std::string::npos)
        return;
    // A copy, not a reference, because the keyword's folder may be put in front of it below.
    std::string name = request.*kValueName;
    const std::string &keyword = request.*kValueKeyword;
    if (!keyword.empty()) {
        // Without the folder the full value name is unknown, and asking the rule about the bare
        // name would judge another value. So an unknown keyword, the installation folder or a
        // failed lookup ends the check.
        const FolderKeyword *row = FindFolderKeyword(keyword);
        std::string folder;
        CTraceSilence quiet;
        if (row == nullptr || row->source == kFromAppPath ||
            operations.GetSpecialFolder(keyword.c_str(), folder) != kResultDone)
            return;
        // The value's name is itself a path here: folder C:\Common and name a.dll ask about the
        // value C:\Common\a.dll.
        name = JoinPath(folder, name);
    }
    PathRefusal refusal =
        ValueRefusal(operations, root, subKey, name, RuleView(RegistryViewOf(request.*kView)));
    if (refusal.Refused())
        findings.push_back("value " + Quoted(name) + " of key " + Quoted(keyPath) +
                           " is refused: " + refusal.Text() + ": a run refuses it");
}

// A per-user keyword's folder that is not the running account's own: a run refuses every item
// below it.
void CheckUserFolder(CUninstallOperations &operations, const SectionLayout &layout,
                     const OperationRequest &request, RequestField field,
                     std::vector<std::string> &findings)
{
    const std::string &keyword = request.*field;
    // The member can hold another attribute's text in another section, so the layout has to
    // confirm the field before the keyword means anything.
    if (AttributeFilling(layout, field) == nullptr || !IsUserShellKeyword(keyword))
        return;
    std::string folder;
    {
        // The inner block ends the silence before PerUserFolderRefusal is asked.
        CTraceSilence quiet;
        if (operations.GetSpecialFolder(keyword.c_str(), folder) != kResultDone)
            return;
    }
    PathRefusal refusal = PerUserFolderRefusal(operations, keyword, folder);
    if (refusal.Refused())
        findings.push_back(AttributeName(layout, field) + " " + Quoted(keyword) +
                           " is refused for the running account: " + refusal.Text() +
                           ": a run refuses every item below it");
}

// The tool as it lies beside the script now: its pin, and who could have planted it.
void CheckToolContent(const std::string &program, const std::string &name,
                      const std::string &pin, std::vector<std::string> &findings,
                      std::vector<std::string> &notes)
{
    const bool pinned = !pin.empty();
    // A malformed pin ends the check: there is no digest to compare the file with, and the
    // unpinned case below would give advice on a tool whose writer did mean to pin it.
    if (pinned && !IsSha256Hex(pin)) {
        findings.push_back("tool " + Quoted(name) + " has sha256 " + Quoted(pin) +
                           ", which is no SHA-256 digest (64 hexadecimal digits): a run refuses "
                           "the tool");
        return;
    }
    COwnedHandle held;
    if (pinned && PlantedToolRefusal(program, pin, true, held).Refused()) {
        findings.push_back("tool " + Quoted(name) + " beside the script does not have the "
                           "content its sha256 names: a run refuses it");
        return;
    }
    // A pinned tool that got this far has passed, and an unpinned one that is not there has
    // nothing to judge.
    if (pinned || GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    PathRefusal planted = PlantedToolRefusal(program, "", true, held);
    // A note, not an error, since it concerns a run with administrator rights and the place where
    // the tool lies at the moment. The digest is worked out just here, for the writer to copy as a
    // pin.
    if (planted.Refused())
        notes.push_back("tool " + Quoted(name) + " is refused by a run with administrator "
                        "rights where it lies now: " + planted.reason +
                        "; ship it in a folder only administrators can write, or pin it with "
                        "sha256=\"" + Sha256OfFile(program) + "\"");
}

void CheckTool(const std::string &toolsFolder, const SectionLayout &layout,
               const OperationRequest &request, std::vector<std::string> &findings,
               std::vector<std::string> &notes)
{
    // The program as the run's reader joined it to the tools folder.
    const std::string &program = request.*kToolPath;
    // Cuts the folder off the front: "C:\Setup\" has 9 characters, so "C:\Setup\bin\a.exe" becomes
    // "bin\a.exe". The program has to begin with toolsFolder; a shorter text would make substr
    // throw.
    std::string name = program.substr(toolsFolder.size());
    // A refusal does not end the check, so one tool can get findings about its place, its command
    // line and its content together.
    PathRefusal refusal = ToolRefusal(toolsFolder, program);
    if (refusal.Refused())
        findings.push_back("tool " + Quoted(name) + " is refused by a run: " + refusal.Text() +
                           "; a tool must lie in the tools folder or below it");
    std::string lowered = AsciiLowered(name);
    // The length is tested first, since size() - 4 would wrap round for a shorter name and compare
    // would throw. A bare ".bat" does not count either; "x.bat", with 5 characters, does.
    bool batch = lowered.size() > 4 && (lowered.compare(lowered.size() - 4, 4, ".bat") == 0 ||
                                        lowered.compare(lowered.size() - 4, 4, ".cmd") == 0);
    const std::string &line = request.*kCommandLine;
    if (batch && AttributeFilling(layout, kCommandLine) != nullptr &&
        line.find_first_of(kBatchCharacters) != std::string::npos)
        notes.push_back("tool " + Quoted(name) +
                        " is a batch file, which the system runs through its command "
                        "interpreter: that interpreter reads the & | < > ^ of its " +
                        AttributeName(layout, kCommandLine) + " " + Quoted(line) + " itself");
    CheckToolContent(program, name, request.*kToolDigest, findings, notes);
}

}  // namespace

std::vector<ScriptFinding> ProtectedItemFindings(CUninstallOperations &operations,
                                                 const SectionLayout &layout,
                                                 const std::string &opCode,
                                                 const OperationRequest &request)
{
    std::vector<std::string> findings;
    std::vector<std::string> notes;
    // The layout's kind picks at most one branch. The branches also ask that the section fills the
    // attributes they read, since a shared member could otherwise hold another attribute's text;
    // for shortcuts that test is made inside CheckShortcut.
    TargetKind kind = OperationOf(layout).target;
    if ((kind == kTargetFile || kind == kTargetFolder) &&
        AttributeFilling(layout, kFileName) != nullptr &&
        AttributeFilling(layout, kFileKeyword) != nullptr)
        CheckFileOrFolder(operations, layout, opCode, request, findings);
    else if (kind == kTargetShortcut)
        CheckShortcut(layout, request, findings);
    else if (kind == kTargetKey && AttributeFilling(layout, kKeyPath) != nullptr)
        CheckKey(operations, request.*kKeyPath, request.*kView, findings);
    else if (kind == kTargetValue && AttributeFilling(layout, kKeyPath) != nullptr &&
             AttributeFilling(layout, kValueName) != nullptr)
        CheckValue(operations, request, findings);
    else if (kind == kTargetTool && AttributeFilling(layout, kToolPath) != nullptr)
        CheckTool(operations.toolsFolder, layout, request, findings, notes);
    else if (kind == kTargetProcess && AttributeFilling(layout, kProcessName) != nullptr)
        CheckProcess(request.*kProcessName, findings, notes);
    // The fields share the request's members, so each kind names its own.
    RequestField keywords[2] = {nullptr, nullptr};
    if (kind == kTargetFile || kind == kTargetFolder)
        keywords[0] = kFileKeyword;
    else if (kind == kTargetValue)
        keywords[0] = kValueKeyword;
    else if (kind == kTargetShortcut) {
        // A shortcut names two folders, one for its own file and one for its target, and either
        // can be a per-user one.
        keywords[0] = kShortcutKeyword;
        keywords[1] = kTargetKeyword;
    }
    // Reading through a null member pointer is undefined, so unused places are skipped; kinds
    // without a folder keyword, such as keys and tools, leave both null.
    for (RequestField field : keywords)
        if (field != nullptr)
            CheckUserFolder(operations, layout, request, field, findings);
    // Errors go in ahead of notes. CheckLoadedScript sorts stably by line, so findings handed on
    // in this order keep it within a line.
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
    // Returns at once, so that the comparison below is made just for names that stay at or below
    // Program Files.
    if (ClimbsOut(name)) {
        findings.push_back("<install_folder> name " + Quoted(name) +
                           " climbs out of Program Files with \"..\"");
        return findings;
    }
    std::string folder;
    {
        // Where the lookup fails, the fallback folder stands in, so that the name is still
        // compared with something.
        CTraceSilence quiet;
        if (operations.GetSpecialFolder(kProgramFilesKeyword, folder) != kResultDone)
            folder = kFallbackProgramFiles;
    }
    std::string programFiles;
    std::string installation;
    // Asks whether Program Files lies at or below the installation folder. With climbing names
    // gone, that holds just when both are the same folder, as for "." or "Product\..". Asked the
    // other way round, it would hold for an ordinary name too.
    if (CanonicalPath(folder, programFiles) == kPathFull &&
        CanonicalPath(JoinPath(folder, name), installation) == kPathFull &&
        IsPathAtOrBelow(programFiles, installation))
        findings.push_back("<install_folder> name " + Quoted(name) +
                           " names Program Files itself: a run refuses every app_path item below "
                           "it");
    return findings;
}
