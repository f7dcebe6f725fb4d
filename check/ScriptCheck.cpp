// The rules of the linter, applied with the engine's own lookups so that it reads the script
// exactly as a run does.
#include "ScriptCheck.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "AsciiCase.h"
#include "ElementLines.h"
#include "NameSuggestion.h"
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "ProtectedItemCheck.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "SectionTable.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace {

const char kRootNames[] =
    "HKLM, HKEY_LOCAL_MACHINE, HKCU, HKEY_CURRENT_USER, HKCR, HKEY_CLASSES_ROOT, HKU, "
    "HKEY_USERS, HKCC, HKEY_CURRENT_CONFIG";

// The shell folders shared by all users exist only on the NT family.
const char *const kNtOnlyKeywords[] = {"common_desktop", "common_start_menu",
                                       "common_start_menu_programs"};

// The findings below speak of the phases and op codes in words.
static_assert(kSectionCount == 7, "the findings say \"seven\"");

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// The status a row shows when its step did not work.
std::string Failed()
{
    return RowStatusText(0);
}

std::string Tag(const CXmlElement *element)
{
    return std::string("<") + element->Name() + ">";
}

class CScriptChecker {
public:
    CScriptChecker(CUninstallEngine &engine, const CElementLines &lines,
                   const std::string &toolsFolder)
        : engine_(engine), lines_(lines)
    {
        // Items are read by the run's own reader, which finds the tools in the engine's folder.
        engine_.SetToolsFolder(toolsFolder.c_str());
        for (const SectionLayout &layout : kSections) {
            sectionNames_.push_back(layout.name);
            opCodes_.push_back(layout.opCode);
        }
    }

    std::vector<ScriptFinding> Check()
    {
        CXmlDocument *document = engine_.document;
        if (document == nullptr || document->Root() == nullptr) {
            Report(nullptr, "no script is loaded");
            return findings_;
        }
        root_ = document->Root();
        information_ = engine_.FindTopElement(kInformationElement);
        std::vector<std::string> keys = CheckVersionList();
        std::vector<CXmlElement *> entries = entries_;
        if (information_ == nullptr)
            Report(root_, "no <uninstall_information> element: every removal phase of every "
                          "version reads " + Failed());
        for (size_t index = 0; index < keys.size(); ++index)
            CheckVersion(keys[index], entries[index]);
        CheckUnlisted(keys);
        CheckRootChildren(keys);
        NoteUnviewedSoftware();
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const ScriptFinding &a, const ScriptFinding &b) {
                             return a.line < b.line;
                         });
        return findings_;
    }

private:
    void Report(const CXmlElement *element, const std::string &text,
                FindingSeverity severity = kFindingError)
    {
        findings_.push_back({element != nullptr ? lines_.LineOf(element) : 0, text, severity});
    }

    void Note(const CXmlElement *element, const std::string &text)
    {
        Report(element, text, kFindingNote);
    }

    // The value as the engine reads it, one byte longer than it may be so that a value the
    // engine would refuse for its length shows as such.
    bool Attribute(const CXmlElement *element, const char *name, std::string &value)
    {
        char buffer[ScriptBufferSize + 1];
        if (!engine_.GetAttribute(const_cast<CXmlElement *>(element), name, buffer,
                                  sizeof buffer))
            return false;
        value = buffer;
        return true;
    }

    int PlatformId() const { return engine_.operations.platformId; }

    // A value of app_path or install_folder that a run treats as absent is reported; value
    // becomes what the system would be given.
    bool FolderValueFits(const CXmlElement *element, const char *attribute, std::string &value,
                         const char *consequence)
    {
        std::string text;
        ScriptValueFit fit = ScriptValueForSystem(value.c_str(), PlatformId(), text);
        if (fit != kValueFits) {
            Report(element, Tag(element) + " counts as absent: its " + attribute + " " +
                                ScriptValueFault(fit) + ", so " + consequence);
            return false;
        }
        value = text;
        return true;
    }

    // The keys of version_list, in document order.
    std::vector<std::string> CheckVersionList()
    {
        std::vector<std::string> keys;
        CXmlElement *list = engine_.FindTopElement("version_list");
        const std::string stop =
            std::string("a run stops at once with ") + Quoted(kNoVersionsText);
        if (list == nullptr) {
            Report(root_, "no <version_list> element: " + stop);
            return keys;
        }
        int counted = 0;
        std::set<std::string> seen;
        for (CXmlElement *entry = list->NextChild(nullptr); entry != nullptr;
             entry = list->NextChild(entry)) {
            ++counted;
            std::string key = entry->Name();
            if (!seen.insert(key).second) {
                Report(entry, "version " + key + " is listed twice: its removals run twice");
                continue;
            }
            if (entry->Contents() == nullptr)
                Report(entry, "version " + key + " has no display name: its last row reads " +
                                  Quoted(kUninstalledRowPrefix));
            keys.push_back(key);
            entries_.push_back(entry);
        }
        if (counted == 0)
            Report(list, "<version_list> holds no version: " + stop);
        else if (counted != list->ChildCount())
            Report(list, "<version_list> counts " + std::to_string(list->ChildCount()) +
                             " children but holds " + std::to_string(counted) +
                             ": a run stops with " + Quoted(kVersionCountMismatchText));
        return keys;
    }

    // The entry is the version's element in version_list: what is missing is reported there.
    void CheckVersion(const std::string &key, const CXmlElement *entry)
    {
        CheckInstallElement(key, entry);
        if (information_ == nullptr)
            return;
        CXmlElement *version = VersionElement(key);
        if (version == nullptr) {
            Report(entry, "version " + key + " has no element <" + key +
                                     "> below <uninstall_information>: its seven removal "
                                     "phases read " + Failed());
            return;
        }
        CXmlElement *nt = version->FindChild(kNtBranch);
        CXmlElement *nineX = version->FindChild(kNineXBranch);
        if (nt == nullptr && nineX == nullptr)
            Report(version, "version " + key + " has neither <win_nt> nor <win_9x>: its seven "
                                               "removal phases read " + Failed() +
                                " on every Windows");
        else if (nt == nullptr)
            Note(version, "version " + key + " has no <win_nt> branch: on the NT family its "
                                             "seven removal phases read " + Failed());
        else if (nineX == nullptr)
            Note(version, "version " + key + " has no <win_9x> branch: on Windows 9x and Me "
                                             "its seven removal phases read " + Failed());
        std::set<std::string> seenBranches;
        for (CXmlElement *child = version->NextChild(nullptr); child != nullptr;
             child = version->NextChild(child)) {
            std::string name = child->Name();
            if ((name == "app_path" || name == "install_folder") &&
                version == engine_.FindTopElement(key.c_str()))
                continue;
            if (name != kNtBranch && name != kNineXBranch) {
                Report(child, "element " + Tag(child) + " of version " + key +
                                  " is ignored: only <win_nt> and <win_9x> are read" +
                                  Suggestion(name, {kNtBranch, kNineXBranch}));
                continue;
            }
            if (!seenBranches.insert(name).second) {
                Report(child, "second " + Tag(child) + " of version " + key +
                                  " is ignored: only the first is read");
                continue;
            }
            CheckBranch(child, name == kNtBranch);
        }
    }

    void CheckAppPathAttributes(const CXmlElement *appPath)
    {
        const std::vector<std::string> known = {"key", "name", "view"};
        for (CXmlAttribute *attribute = appPath->NextAttribute(nullptr); attribute != nullptr;
             attribute = appPath->NextAttribute(attribute)) {
            bool isKnown = false;
            for (const std::string &name : known)
                isKnown = isKnown || EqualIgnoringAsciiCase(name.c_str(), attribute->Name());
            if (!isKnown)
                Report(appPath, "attribute " + std::string(attribute->Name()) +
                                    " of <app_path> is ignored" +
                                    Suggestion(attribute->Name(), known));
        }
    }

    void CheckInstallElement(const std::string &key, const CXmlElement *entry)
    {
        CXmlElement *install = engine_.FindTopElement(key.c_str());
        const char *noFolder = "its installation folder is never found, and its app_path "
                               "items act on the folder of the version run before it";
        if (install == nullptr) {
            Report(entry, "version " + key + " has no element <" + key +
                              "> with <app_path> or <install_folder>: " + noFolder);
            return;
        }
        CXmlElement *appPath = install->FindChild("app_path");
        CXmlElement *installFolder = install->FindChild("install_folder");
        std::string value;
        if (appPath != nullptr) {
            const char *notAsked = "the registry is not asked";
            CheckAppPathAttributes(appPath);
            std::string view;
            bool viewed = Attribute(appPath, "view", view);
            if (viewed)
                CheckView(appPath, "<app_path>", view);
            if (!Attribute(appPath, "key", value)) {
                Report(appPath, std::string("<app_path> has no key attribute: ") + notAsked);
            } else if (FolderValueFits(appPath, "key", value, notAsked)) {
                CheckRegistryPath(appPath, "key", value);
                CountUnviewedSoftware(appPath, value, viewed);
            }
            if (!Attribute(appPath, "name", value))
                Report(appPath, std::string("<app_path> has no name attribute: ") + notAsked);
            else
                FolderValueFits(appPath, "name", value, notAsked);
        }
        if (installFolder != nullptr) {
            if (!Attribute(installFolder, "name", value))
                Report(installFolder, "<install_folder> has no name attribute: it is ignored");
            else
                FolderValueFits(installFolder, "name", value, "it is ignored");
        }
        if (installFolder != nullptr && Attribute(installFolder, "name", value))
            for (const std::string &finding : InstallFolderFindings(engine_.operations, value))
                Report(installFolder, finding);
        if (appPath == nullptr && installFolder == nullptr)
            Report(install, "element <" + key + "> holds neither <app_path> nor "
                                                "<install_folder>: " + noFolder);
        // Where one element holds both the folder and the branches, its other children are
        // reported with the branches.
        if (install == VersionElement(key))
            return;
        for (CXmlElement *child = install->NextChild(nullptr); child != nullptr;
             child = install->NextChild(child)) {
            std::string name = child->Name();
            if (name == "app_path" || name == "install_folder")
                continue;
            Report(child, "element " + Tag(child) + " of <" + key +
                              "> is ignored: only <app_path> and <install_folder> are read" +
                              Suggestion(name, {"app_path", "install_folder"}));
        }
    }

    // The element of the version below uninstall_information, or null.
    CXmlElement *VersionElement(const std::string &key)
    {
        if (information_ == nullptr)
            return nullptr;
        return engine_.FindSection(kInformationElement, key.c_str());
    }

    void CheckBranch(CXmlElement *branch, bool ntFamily)
    {
        std::set<std::string> seen;
        for (CXmlElement *section = branch->NextChild(nullptr); section != nullptr;
             section = branch->NextChild(section)) {
            const SectionLayout *layout = FindSectionLayout(section->Name());
            if (layout == nullptr) {
                Report(section, "unknown section " + Tag(section) + " in <" + branch->Name() +
                                    ">: it is ignored" +
                                    Suggestion(section->Name(), sectionNames_));
                continue;
            }
            if (!seen.insert(layout->name).second) {
                Report(section, "second " + Tag(section) + " in <" + branch->Name() +
                                    "> is ignored: only the first is walked");
                continue;
            }
            CheckSection(section, *layout, ntFamily);
        }
    }

    void CheckSection(CXmlElement *section, const SectionLayout &layout, bool ntFamily)
    {
        std::string opCode;
        if (!Attribute(section, "op_code", opCode)) {
            Report(section, Tag(section) + " has no op_code: its phase reads " + Failed() +
                                " and none of its items is carried out");
        } else if (!IsOpCode(opCode.c_str())) {
            Report(section, "op_code " + Quoted(opCode) + " of " + Tag(section) +
                                " is not one of the seven op codes (compared exactly): every "
                                "item does nothing while the phase reads " + RowStatusText(1) +
                                Suggestion(opCode, opCodes_));
        } else if (!OpCodeFits(layout, opCode.c_str())) {
            Report(section, "op_code " + opCode + " does not fit " + Tag(section) +
                                ": its items' attributes do not line up with what " + opCode +
                                " reads (use " + layout.opCode + ")");
        }
        sectionOpCode_ = opCode;
        for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
             item = section->NextChild(item))
            CheckItem(item, layout, opCode, ntFamily);
    }

    void CheckItem(CXmlElement *item, const SectionLayout &layout, const std::string &opCode,
                   bool ntFamily)
    {
        std::vector<std::string> known;
        for (const ItemAttribute &attribute : layout.attributes) {
            if (attribute.name == nullptr)
                break;
            known.push_back(attribute.name);
        }
        for (CXmlAttribute *attribute = item->NextAttribute(nullptr); attribute != nullptr;
             attribute = item->NextAttribute(attribute)) {
            bool isKnown = false;
            for (const std::string &name : known)
                if (EqualIgnoringAsciiCase(name.c_str(), attribute->Name()))
                    isKnown = true;
            if (!isKnown)
                Report(item, "attribute " + std::string(attribute->Name()) + " of item " +
                                 Tag(item) + " in <" + layout.name + "> is ignored" +
                                 Suggestion(attribute->Name(), known));
        }

        // What the run would hand to the operations, read by the run's own reader.
        OperationRequest request;
        ItemReading reading = ReadItem(engine_, layout, item, request);
        if (reading.outcome == kItemAttributeMissing) {
            Report(item, "item " + Tag(item) + " in <" + layout.name + "> has no " +
                             reading.attribute + " attribute: it is skipped");
            return;
        }
        if (reading.outcome == kItemValueUnfit) {
            Report(item, "item " + Tag(item) + " in <" + layout.name + "> is skipped: its " +
                             reading.attribute + " " + ScriptValueFault(reading.fit));
            return;
        }
        for (const ItemAttribute &attribute : layout.attributes) {
            if (attribute.name == nullptr)
                break;
            const std::string &value = request.*attribute.field;
            switch (attribute.use) {
            case kUseFolderKeyword:
                CheckKeyword(item, attribute.name, value, ntFamily);
                break;
            case kUseRegistryPath:
                if (attribute.required || !value.empty())
                    CheckRegistryPath(item, attribute.name, value);
                break;
            case kUseToolName:
                CheckTool(item, value.substr(engine_.operations.toolsFolder.size()), value);
                break;
            case kUseRegistryView:
                if (!value.empty())
                    CheckView(item, layout.name, value);
                break;
            case kUseYesFlag:
                if (!value.empty())
                    CheckIfEmpty(item, attribute.name, value, opCode);
                break;
            case kUsePlain:
                break;
            }
        }
        if (ntFamily)
            CheckRedirection(item, layout, request);
        for (const ScriptFinding &finding :
             ProtectedItemFindings(engine_.operations, layout, sectionOpCode_, request))
            Report(item, finding.text, finding.severity);
        if (strcmp(layout.name, "shortcuts") == 0 &&
            Value(layout, request, "target_name").empty() &&
            Value(layout, request, "rel_target").empty())
            Report(item, "item " + Tag(item) + " in <shortcuts> has an empty target_name: a "
                                               "search of a folder for it is refused");
    }

    // The request field the named attribute fills.
    static const std::string &Value(const SectionLayout &layout, const OperationRequest &request,
                                    const char *name)
    {
        for (const ItemAttribute &attribute : layout.attributes)
            if (attribute.name != nullptr && strcmp(attribute.name, name) == 0)
                return request.*attribute.field;
        static const std::string none;
        return none;
    }

    // Only del_folder and del_regkey know the flag, and only builds that know it honour it.
    void CheckIfEmpty(const CXmlElement *item, const char *attribute, const std::string &value,
                      const std::string &opCode)
    {
        // A section without a usable op code carries out none of its items, and says so.
        if (!IsOpCode(opCode.c_str()))
            return;
        std::string flag = AsciiLowered(value);
        bool folder = opCode == "del_folder";
        if (!folder && opCode != "del_regkey") {
            if (flag != "no")
                Report(item, std::string(attribute) + " is ignored under op_code " + opCode +
                                 ": only del_folder and del_regkey read it");
            return;
        }
        const char *whole = folder ? "the folder goes with all it holds"
                                   : "the key goes with all its subkeys and values";
        if (flag != "yes" && flag != "no")
            Report(item, std::string(attribute) + " " + Quoted(value) +
                             " is neither yes nor no: " + whole);
        else if (flag == "yes")
            Note(item, std::string(attribute) + "=\"yes\" is known to this tool and later "
                                                "builds only: an older UninstallTool.exe ignores "
                                                "it, and there " + whole +
                           "; ship the script with this tool");
    }

    void CheckKeyword(const CXmlElement *item, const char *attribute, const std::string &keyword,
                      bool ntFamily)
    {
        if (keyword.empty())
            return;
        if (!KeywordKnown(keyword)) {
            Report(item, std::string(attribute) + " names the unknown folder keyword " +
                             Quoted(keyword) + ": the item removes nothing" +
                             Suggestion(AsciiLowered(keyword), FolderKeywordNames()));
            return;
        }
        if (!ntFamily)
            for (const char *ntOnly : kNtOnlyKeywords)
                if (AsciiLowered(keyword) == ntOnly)
                    Report(item, std::string(attribute) + " names " + keyword +
                                     ", which Windows 9x and Me do not have: the item removes "
                                     "nothing there");
    }

    // Asks the tool's own resolver, so the check accepts exactly what a run accepts.
    bool KeywordKnown(const std::string &keyword)
    {
        std::map<std::string, bool>::const_iterator cached = keywords_.find(keyword);
        if (cached != keywords_.end())
            return cached->second;
        std::string folder;
        bool known = engine_.operations.GetSpecialFolder(keyword.c_str(), folder) !=
                     kResultUnknownCode;
        keywords_[keyword] = known;
        return known;
    }

    void CheckRegistryPath(const CXmlElement *element, const char *attribute,
                           const std::string &path)
    {
        HKEY root = nullptr;
        std::string subKey;
        int parsed = engine_.operations.ParseRegistryPath(path.c_str(), root, subKey);
        if (parsed == kResultRegPathWithoutSeparator)
            Report(element, std::string(attribute) + " " + Quoted(path) +
                                " has no \"\\\" after its root name: it is not a registry path");
        else if (parsed == kResultRegRootUnknown)
            Report(element, std::string(attribute) + " " + Quoted(path) +
                                " does not begin with a root name the tool knows (" +
                                kRootNames + ", in capitals)");
        else if (subKey.find_first_not_of('\\') == std::string::npos)
            Report(element, std::string(attribute) + " " + Quoted(path) +
                                " names a whole registry root: the tool refuses it");
    }

    void CheckView(const CXmlElement *element, const std::string &where,
                   const std::string &view)
    {
        if (view != "32" && view != "64")
            Report(element, "view " + Quoted(view) + " of " + where +
                                " is neither \"32\" nor \"64\": the item acts on the 32-bit "
                                "registry view, as without it");
    }

    // What a 32-bit process on 64-bit Windows reaches elsewhere than its text says: absolute
    // System32 and Program Files paths of files, folders and shortcut files, and registry
    // paths below HKLM\SOFTWARE that do not say which view they mean.
    void CheckRedirection(const CXmlElement *item, const SectionLayout &layout,
                          const OperationRequest &request)
    {
        std::string name = layout.name;
        bool viewed = !request.view.empty();
        if (name == "special_files" || name == "special_folders") {
            if (Value(layout, request, "path").empty())
                CheckAbsolutePath(item, "name", Value(layout, request, "name"));
        } else if (name == "shortcuts") {
            if (Value(layout, request, "rel_shortcut").empty())
                CheckAbsolutePath(item, "path", Value(layout, request, "path"));
        } else if (name == "reg_keys") {
            CountUnviewedSoftware(item, Value(layout, request, "name"), viewed);
        } else if (name == "reg_values") {
            CountUnviewedSoftware(item, Value(layout, request, "key_path"), viewed);
        }
    }

    void CheckAbsolutePath(const CXmlElement *item, const char *attribute,
                           const std::string &path)
    {
        std::string lower = AsciiLowered(path);
        for (char &c : lower)
            if (c == '/')
                c = '\\';
        if (lower.compare(0, 4, "\\\\?\\") == 0)
            lower.erase(0, 4);
        if (lower.size() < 3 || lower[1] != ':' || lower[2] != '\\')
            return;
        std::string below = lower.substr(2) + "\\";
        if (below.find("\\system32\\") != std::string::npos)
            Report(item, std::string(attribute) + " " + Quoted(path) +
                             " is an absolute System32 path: on 64-bit Windows this 32-bit tool "
                             "reaches SysWOW64 there; write the name below windows_system for "
                             "32-bit files or windows_system64 for 64-bit ones");
        else if (below.compare(0, 15, "\\program files\\") == 0)
            Report(item, std::string(attribute) + " " + Quoted(path) +
                             " is an absolute Program Files path: on 64-bit Windows that is the "
                             "folder of 64-bit programs, while program_files names Program Files "
                             "(x86) for this 32-bit tool; write the name below program_files or "
                             "program_files64");
    }

    void CountUnviewedSoftware(const CXmlElement *element, const std::string &path, bool viewed)
    {
        HKEY root = nullptr;
        std::string subKey;
        if (viewed ||
            engine_.operations.ParseRegistryPath(path.c_str(), root, subKey) != kResultDone ||
            root != HKEY_LOCAL_MACHINE)
            return;
        std::string lower = AsciiLowered(subKey) + "\\";
        if (lower.compare(0, 9, "software\\") != 0 ||
            lower.compare(0, 21, "software\\wow6432node\\") == 0)
            return;
        if (unviewedSoftware_++ == 0)
            firstUnviewedSoftware_ = element;
    }

    // One note for the whole script: most scripts mean the 32-bit view everywhere.
    void NoteUnviewedSoftware()
    {
        if (unviewedSoftware_ == 0)
            return;
        Note(firstUnviewedSoftware_,
             std::to_string(unviewedSoftware_) + " registry item" +
                 (unviewedSoftware_ == 1 ? " names" : "s name") +
                 " HKLM\\SOFTWARE without a view (this line first): on 64-bit Windows this "
                 "32-bit tool reaches those keys in the 32-bit view (HKLM\\SOFTWARE\\Wow6432Node); "
                 "view=\"64\" reaches the 64-bit keys, view=\"32\" says the 32-bit ones are meant");
    }

    void CheckTool(const CXmlElement *item, const std::string &toolName, const std::string &path)
    {
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            Note(item, "tool " + Quoted(toolName) +
                           " is not beside the script: a run cannot start it");
    }

    // Elements below uninstall_information that no version names. Where the root is
    // uninstall_information itself, version_list stands among them and is not one.
    void CheckUnlisted(const std::vector<std::string> &keys)
    {
        if (information_ == nullptr)
            return;
        for (CXmlElement *child = information_->NextChild(nullptr); child != nullptr;
             child = information_->NextChild(child)) {
            if (std::find(keys.begin(), keys.end(), child->Name()) != keys.end())
                continue;
            if (information_ == root_ && strcmp(child->Name(), "version_list") == 0)
                continue;
            std::vector<std::string> meant(keys);
            if (information_ == root_)
                meant.push_back("version_list");
            Report(child, "element " + Tag(child) +
                              " below <uninstall_information> is not listed in "
                              "<version_list>: it is never run" +
                              Suggestion(child->Name(), meant));
        }
    }

    void CheckRootChildren(const std::vector<std::string> &keys)
    {
        // Below a root that is itself one of the looked-up elements, every child is read in
        // that role and was checked there.
        if (root_ == information_ || EqualIgnoringAsciiCase(root_->Name(), "version_list"))
            return;
        std::vector<std::string> known(keys);
        known.push_back("version_list");
        known.push_back("uninstall_information");
        for (CXmlElement *child = root_->NextChild(nullptr); child != nullptr;
             child = root_->NextChild(child))
            if (std::find(known.begin(), known.end(), child->Name()) == known.end())
                Report(child, "element " + Tag(child) + " is ignored" +
                                  Suggestion(child->Name(), known));
    }

    CUninstallEngine &engine_;
    const CElementLines &lines_;
    std::vector<std::string> sectionNames_;
    std::vector<std::string> opCodes_;
    std::map<std::string, bool> keywords_;
    // The op code of the section whose items are being checked, as the section gives it.
    std::string sectionOpCode_;
    std::vector<ScriptFinding> findings_;
    std::vector<CXmlElement *> entries_;
    CXmlElement *root_ = nullptr;
    CXmlElement *information_ = nullptr;
    int unviewedSoftware_ = 0;
    const CXmlElement *firstUnviewedSoftware_ = nullptr;
};

}  // namespace

const char *SeverityWord(FindingSeverity severity)
{
    return severity == kFindingNote ? "note" : "error";
}

std::vector<ScriptFinding> CheckLoadedScript(CUninstallEngine &engine, const CElementLines &lines,
                                             const std::string &toolsFolder)
{
    CScriptChecker checker(engine, lines, toolsFolder);
    return checker.Check();
}
