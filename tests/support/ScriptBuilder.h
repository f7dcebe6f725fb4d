// Scripts written by the tests: elements whose attribute values are always escaped, so that a
// path with "&" or a quote names what the test means, the seven sections, one-version scripts.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Text for an attribute value in double quotes: the characters XML gives a meaning there, and
// the tabs and line breaks it would read as blanks, escaped.
std::string Escaped(const std::string &text);

struct XmlAttribute {
    std::string name;
    std::string value;
};
// An empty element with the attributes in their order, each value escaped.
std::string Element(const std::string &tag, const std::vector<XmlAttribute> &attributes);
// A file item naming a whole path, a folder item likewise, a key item naming a key path.
std::string FileItem(const std::string &path);
std::string FolderItem(const std::string &path);
std::string KeyItem(const std::string &keyPath);

// A section element with its op code (none when opCode is null) around its items.
std::string Section(const std::string &name, const char *opCode, const std::string &items);
// The seven sections in their order with their usual op codes; each section gets the items
// given for it.
struct SectionItems {
    std::string section;
    std::string items;
};
std::string Sections(const std::vector<SectionItems> &items);
std::string EmptySections();

// "win_nt" or "win_9x": the branch the running process reads, and the one it never reads.
std::string OwnBranch();
std::string OtherBranch();

// A script listing one version under key as displayName. folder goes into the version's own
// element (its app_path or install_folder; no such element when empty), the sections into its
// branch.
std::string OneVersionScript(const std::string &sections, const std::string &folder = std::string(),
                             const std::string &branch = OwnBranch(),
                             const std::string &key = "fault",
                             const std::string &displayName = "Fault product");

}  // namespace testsupport
