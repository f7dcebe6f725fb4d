// The drafted script as XML: the version, where it is installed, one branch with its sections
// in the order a run takes them, a comment beside every item, and the changes at the end.
#include "Draft.h"

#include "DraftedPlaceholder.h"

namespace {

// Serves both attribute values and the element text of version1. Apostrophes stay as they are
// because attribute values are written in double quotes. The cast to unsigned char keeps bytes
// from 0x80 up from counting as negative and being replaced; they pass through and are read under
// the ISO-8859-1 declaration.
std::string Attribute(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default:
            // A control character has no place in XML 1.0; the draft says so in its comment.
            escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return escaped;
}

// Text inside a comment, which may hold no "--" and may not end with "-".
std::string CommentText(const std::string &text)
{
    // The check looks at the last character written, not the last one read, so runs of any length
    // are split: three hyphens become "- - - ", with a space between each pair and one after the
    // last.
    std::string safe;
    for (char c : text) {
        if (c == '-' && !safe.empty() && safe.back() == '-')
            safe += ' ';
        // Line breaks and tabs turn into spaces, so a note stays on one line of the script.
        safe += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    if (!safe.empty() && safe.back() == '-')
        safe += ' ';
    return safe;
}

// Each row pairs a section element with its op code. Only sections listed here are written, so a
// new kind of item needs a row as well as its place in the order.
const char *const kSectionOrder[][2] = {
    {"kill_processes", "kill_process"}, {"special_files", "del_file"},
    {"special_folders", "del_folder"},  {"shortcuts", "del_shortcut"},
    {"reg_keys", "del_regkey"},         {"reg_values", "del_regvalue"},
};

}  // namespace

// Only values go through Attribute. The branch, section, element and attribute names are written
// as they stand and must already be valid XML names.
std::string DraftScriptText(const DraftResult &result)
{
    std::string name = result.productName.empty()
                           ? std::string(kDraftedNamePlaceholder)
                           : result.productName;
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    text += "<!-- Drafted by UninstallConsole.exe draft from what appeared between two "
            "snapshots. Read every item before use: the draft names what the install added, "
            "not what the product may make later. -->\n";
    if (result.forEveryUser)
        // A comment may hold no double hyphen, so the option is named in words.
        text += "<!-- Items of a user's own (HKCU, the per-user folder keywords) were drafted from "
                "every user profile the snapshots recorded: run the script for every user (the "
                "console's all-users option). -->\n";
    // The root element opens after the leading comments and closes before the trailing ones. XML
    // allows comments on both sides of the single root.
    text += "<drafted_uninstall>\n";
    text += "    <version_list>\n";
    text += "        <version1>" + Attribute(name) + "</version1>\n";
    text += "    </version_list>\n";
    text += "    <version1>\n";
    if (!result.appPathKey.empty())
        text += "        <app_path key=\"" + Attribute(result.appPathKey) +
                "\" name=\"InstallLocation\"" +
                (result.appPathView.empty() ? std::string()
                                            : " view=\"" + result.appPathView + "\"") +
                "/>\n";
    if (!result.installFolder.empty())
        text += "        <install_folder name=\"" + Attribute(result.installFolder) + "\"/>\n";
    text += "    </version1>\n";
    text += "    <uninstall_information>\n";
    text += "        <version1>\n";
    // Any branch other than win_nt gets the 9x wording, while the element below takes the branch
    // name as given.
    if (result.branch == "win_nt")
        text += "            <!-- The snapshots come from the NT family: a win_9x branch, if the "
                "product runs there, needs snapshots of a Windows 98 or Me. -->\n";
    else
        text += "            <!-- The snapshots come from the 9x family: a win_nt branch needs "
                "snapshots of an NT-family Windows. -->\n";
    text += "            <" + result.branch + ">\n";
    for (const auto &section : kSectionOrder) {
        // A first pass over the items decides whether the section is written, so a section without
        // items leaves no empty element behind.
        bool any = false;
        for (const DraftItem &item : result.items)
            any = any || std::string(item.section) == section[0];
        if (!any)
            continue;
        text += std::string("                <") + section[0] + " op_code=\"" + section[1] +
                "\">\n";
        // Within a section the items keep their order in the result.
        for (const DraftItem &item : result.items) {
            if (std::string(item.section) != section[0])
                continue;
            text += std::string("                    <") + item.element;
            for (const auto &attribute : item.attributes)
                text += " " + attribute.first + "=\"" + Attribute(attribute.second) + "\"";
            text += "/>  <!-- " + CommentText(item.origin) + " -->\n";
        }
        text += std::string("                </") + section[0] + ">\n";
    }
    text += "            </" + result.branch + ">\n";
    text += "        </version1>\n";
    text += "    </uninstall_information>\n";
    text += "</drafted_uninstall>\n";
    if (!result.changes.empty()) {
        text += "<!-- Changed by the install but not added, so never an item; undo them by hand "
                "if the product's uninstall must:\n";
        // All the changes share one comment, so a double hyphen in any note would end it early.
        // What and why are joined before CommentText sees them, which covers the seam too.
        for (const DraftNote &note : result.changes)
            text += "     " + CommentText(note.what + ": " + note.why) + "\n";
        text += "-->\n";
    }
    // A count alone is enough to write this comment, even with no notes to list.
    if (!result.leftOut.empty() || result.churnLeftOut != 0 || result.noiseLeftOut != 0) {
        text += "<!-- Left out: " + std::to_string(result.noiseLeftOut) +
                " changes NOISE shows as well, " + std::to_string(result.churnLeftOut) +
                " of the system's own churn";
        // Without notes the comment is closed here: 3 and 12 give "3 changes NOISE shows as well,
        // 12 of the system's own churn." With notes it stays open for the lines below and is
        // closed after the loop.
        text += result.leftOut.empty() ? std::string(". -->\n") : std::string(", and:\n");
        for (const DraftNote &note : result.leftOut)
            text += "     " + CommentText(note.what + ": " + note.why) + "\n";
        if (!result.leftOut.empty())
            text += "-->\n";
    }
    return text;
}
