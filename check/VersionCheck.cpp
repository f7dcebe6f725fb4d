// The findings about a version: its install element, its win_nt and win_9x branches, their
// sections and each section's op code, then the items of every section.
#include "VersionCheck.h"

#include <set>

#include "InstallElementCheck.h"
#include "ItemCheck.h"
#include "NameSuggestion.h"
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "SectionTable.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace scriptcheck {

namespace {

// The findings below speak of the phases in words.
static_assert(kSectionCount == 7, "the findings say \"seven\"");

// A count as the findings write it.
std::string CountInWords(size_t count)
{
    // The count is the index, so the order of the words matters: 0 gives "no", 7 gives "seven", 12
    // gives "twelve". The table has thirteen entries, and from 13 on the number is written in
    // digits, so a longer list of op codes still reads correctly.
    static const char *const kWords[] = {"no",    "one",  "two",   "three",  "four",
                                         "five",  "six",  "seven", "eight",  "nine",
                                         "ten",   "eleven", "twelve"};
    return count < sizeof kWords / sizeof kWords[0] ? kWords[count] : std::to_string(count);
}

// The candidates that an unknown section's name is compared with for a suggestion, taken from the
// same table that gives the layouts, so a new section is offered without a change here.
std::vector<std::string> SectionNames()
{
    std::vector<std::string> names;
    for (const SectionLayout &layout : kSections)
        names.push_back(layout.name);
    return names;
}

std::vector<std::string> OpCodes()
{
    std::vector<std::string> opCodes;
    for (const OperationKind &kind : OperationKinds())
        opCodes.push_back(kind.opCode);
    return opCodes;
}

// Reports at most one finding about the op code itself, then hands the items to CheckItem whatever
// that finding was. ntFamily is only passed through: it tells the item check which branch the
// section stands in.
void CheckSection(CheckContext &context, CXmlElement *section, const SectionLayout &layout,
                  bool ntFamily)
{
    std::string opCode;
    if (!context.Attribute(section, "op_code", opCode)) {
        // The order of the three tests matters: an op code is compared with the section's layout
        // only once it is present and known, so a misspelt one is reported as unknown and not also
        // as unfit.
        context.Report(section, Tag(section) + " has no op_code: its phase reads " + Failed() +
                                    " and none of its items is carried out");
    } else if (!IsOpCode(opCode.c_str())) {
        context.Report(section, "op_code " + Quoted(opCode) + " of " + Tag(section) +
                                    " is not one of the " +
                                    CountInWords(OperationKinds().size()) +
                                    " op codes (compared exactly): every "
                                    "item does nothing while the phase reads " +
                                    RowStatusText(1) + Suggestion(opCode, OpCodes()));
    } else if (!OpCodeFits(layout, opCode.c_str())) {
        context.Report(section, "op_code " + opCode + " does not fit " + Tag(section) +
                                    ": its items' attributes do not line up with what " + opCode +
                                    " reads (use " + layout.opCode + ")");
    }
    // The items are walked even when the op code is missing, unknown or unfit, so one check shows
    // the items' own problems too. CheckItem must therefore cope with an op code that is not in
    // the table.
    for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
         item = section->NextChild(item))
        CheckItem(context, item, layout, opCode, ntFamily);
}

// Walks the sections in document order and descends only into the first of each known name.
// Unknown and repeated sections get one finding each, and their items are not looked at, because a
// run ignores them as well.
void CheckBranch(CheckContext &context, CXmlElement *branch, bool ntFamily)
{
    std::set<std::string> seen;
    for (CXmlElement *section = branch->NextChild(nullptr); section != nullptr;
         section = branch->NextChild(section)) {
        const SectionLayout *layout = FindSectionLayout(section->Name());
        if (layout == nullptr) {
            context.Report(section, "unknown section " + Tag(section) + " in <" + branch->Name() +
                                        ">: it is ignored" +
                                        Suggestion(section->Name(), SectionNames()));
            continue;
        }
        // The set holds the layout's name, and insert returns false in second when that name was
        // there before. The test must come after the null test above, since it reads the layout.
        if (!seen.insert(layout->name).second) {
            context.Report(section, "second " + Tag(section) + " in <" + branch->Name() +
                                        "> is ignored: only the first is walked");
            continue;
        }
        CheckSection(context, section, *layout, ntFamily);
    }
}

}  // namespace

void CheckVersion(CheckContext &context, const std::string &key, const CXmlElement *entry)
{
    // Comes before the early return below, so the install element is checked even in a script
    // without uninstall_information.
    CheckInstallElement(context, key, entry);
    if (context.information == nullptr)
        return;
    // With no element of its own the version has nothing to point at, so the finding goes to its
    // entry in version_list and the content check is skipped.
    CXmlElement *version = context.VersionElement(key);
    if (version == nullptr) {
        context.Report(entry, "version " + key + " has no element <" + key +
                                  "> below <uninstall_information>: its seven removal "
                                  "phases read " +
                                  Failed());
        return;
    }
    // The two pointers are equal when the element that holds the branches is also the one found at
    // the top for this key. Only then are app_path and install_folder expected among its children.
    CheckVersionContent(context, key, version,
                        version == context.engine.FindTopElement(key.c_str()));
}

// Works in two steps: first it says which branches are absent, then it goes through the children,
// reports the ones a run ignores and passes the first of each branch to CheckBranch. An absent
// branch does not stop the second step, so stray children are still reported.
void CheckVersionContent(CheckContext &context, const std::string &key, CXmlElement *version,
                         bool holdsInstall)
{
    CXmlElement *nt = version->FindChild(kNtBranch);
    CXmlElement *nineX = version->FindChild(kNineXBranch);
    // Both branches missing is a problem, as the version then removes nothing on any Windows. One
    // missing is only a note, since a script may be meant for one family. With both present none
    // of the three applies.
    if (nt == nullptr && nineX == nullptr)
        context.Report(version, "version " + key +
                                    " has neither <win_nt> nor <win_9x>: its seven "
                                    "removal phases read " +
                                    Failed() + " on every Windows");
    else if (nt == nullptr)
        context.Note(version, "version " + key +
                                  " has no <win_nt> branch: on the NT family its "
                                  "seven removal phases read " +
                                  Failed());
    else if (nineX == nullptr)
        context.Note(version, "version " + key +
                                  " has no <win_9x> branch: on Windows 9x and Me "
                                  "its seven removal phases read " +
                                  Failed());
    std::set<std::string> seenBranches;
    for (CXmlElement *child = version->NextChild(nullptr); child != nullptr;
         child = version->NextChild(child)) {
        std::string name = child->Name();
        // Without holdsInstall these two names fall through to the next test and are reported as
        // ignored, like any other child that is not a branch.
        if ((name == kAppPathElement || name == kInstallFolderElement) && holdsInstall)
            continue;
        if (name != kNtBranch && name != kNineXBranch) {
            context.Report(child, "element " + Tag(child) + " of version " + key +
                                      " is ignored: only <win_nt> and <win_9x> are read" +
                                      Suggestion(name, {kNtBranch, kNineXBranch}));
            continue;
        }
        // With the children win_nt, win_9x, win_nt the first two are new to the set and are
        // checked; the third is reported, and its sections are left out.
        if (!seenBranches.insert(name).second) {
            context.Report(child, "second " + Tag(child) + " of version " + key +
                                      " is ignored: only the first is read");
            continue;
        }
        // Only the two branch names get this far, so a name other than kNtBranch means the 9x
        // branch.
        CheckBranch(context, child, name == kNtBranch);
    }
}

}  // namespace scriptcheck
