// The script builder of the tests.
#include "ScriptBuilder.h"

#include <windows.h>

namespace testsupport {

namespace {

// Element name and usual op code of each section. Sections writes them in this order, so moving a
// row changes every script built through it.
const char *const kSectionOrder[][2] = {
    {"exec_tools", "exec_tool"},   {"kill_processes", "kill_process"},
    {"special_files", "del_file"}, {"special_folders", "del_folder"},
    {"shortcuts", "del_shortcut"}, {"reg_keys", "del_regkey"},
    {"reg_values", "del_regvalue"},
};

}  // namespace

std::string Escaped(const std::string &text)
{
    std::string escaped;
    // A single pass over the input keeps the ampersand of one replacement from being escaped
    // again. Text that is already escaped does get escaped a second time, so callers pass plain
    // text.
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        // Literal ones would reach the script's reader as blanks.
        case '\t': escaped += "&#9;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string Element(const std::string &tag, const std::vector<XmlAttribute> &attributes)
{
    std::string xml = "<" + tag;
    // Only the values are escaped; the tag and the attribute names must already be valid XML
    // names.
    for (const XmlAttribute &attribute : attributes)
        xml += " " + attribute.name + "=\"" + Escaped(attribute.value) + "\"";
    return xml + "/>";
}

std::string FileItem(const std::string &path)
{
    return Element("file", {{"name", path}, {"path", ""}});
}

std::string FolderItem(const std::string &path)
{
    return Element("folder", {{"name", path}, {"path", ""}});
}

std::string KeyItem(const std::string &keyPath)
{
    return Element("key", {{"name", keyPath}});
}

std::string Section(const std::string &name, const char *opCode, const std::string &items)
{
    std::string xml = "<" + name;
    // A null op code leaves the attribute out, while an empty string still writes it with an empty
    // value. The items go in as finished XML, unescaped.
    if (opCode != nullptr)
        xml += std::string(" op_code=\"") + Escaped(opCode) + "\"";
    return xml + ">" + items + "</" + name + ">";
}

std::string Sections(const std::vector<SectionItems> &items)
{
    std::string xml;
    // The outer loop fixes the order of the output whatever the order of the input. Several
    // entries for one section are joined in the order given, and an entry whose section name is
    // not in the table is dropped.
    for (const auto &section : kSectionOrder) {
        std::string inside;
        for (const SectionItems &each : items)
            if (each.section == section[0])
                inside += each.items;
        xml += Section(section[0], section[1], inside);
    }
    return xml;
}

std::string EmptySections()
{
    return Sections({});
}

std::string OwnBranch()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure's size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "win_nt" : "win_9x";
}

std::string OtherBranch()
{
    return OwnBranch() == "win_nt" ? "win_9x" : "win_nt";
}

std::string OneVersionScript(const std::string &sections, const std::string &folder,
                             const std::string &branch, const std::string &key,
                             const std::string &displayName)
{
    // The key serves as an element name here and twice below, so it must be a valid one. The
    // folder and the sections are inserted as ready XML; only the display name is escaped.
    std::string top = folder.empty() ? std::string() : "<" + key + ">" + folder + "</" + key + ">";
    return "<?xml version=\"1.0\"?>\n<corvantis>\n<version_list><" + key + ">" +
           Escaped(displayName) + "</" + key + "></version_list>\n" + top +
           "\n<uninstall_information><" + key + "><" + branch + ">\n" + sections + "</" +
           branch + "></" + key + "></uninstall_information>\n</corvantis>\n";
}

}  // namespace testsupport
