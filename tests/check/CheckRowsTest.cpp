// The check reads the op-code and folder-keyword tables: which op codes read if_empty, which
// keywords the 9x family lacks, and what a misspelt op code or keyword was meant to be, each
// as the rows say, so that a new row needs no edit of the check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementLines.h"
#include "FileBytes.h"
#include "FolderKeywords.h"
#include "OperationTable.h"
#include "ScriptBuilder.h"
#include "ScriptCheck.h"
#include "SectionTable.h"
#include "TestSupport.h"
#include "UninstallEngine.h"

using testsupport::Element;
using testsupport::XmlAttribute;

namespace {

// The findings for one script written to a file of its own.
std::vector<ScriptFinding> Check(const std::string &script)
{
    testsupport::ScratchFolder folder("check-rows");
    std::string path = folder / "config.xml";
    testsupport::WriteFile(path, script);
    CUninstallEngine engine;
    EXPECT_EQ(1, engine.LoadScript(path.c_str())) << engine.GetErrorText();
    CElementLines lines(path, engine.document);
    return CheckLoadedScript(engine, lines, folder.Path() + "\\");
}

bool Says(const std::vector<ScriptFinding> &findings, const std::string &fragment)
{
    for (const ScriptFinding &finding : findings)
        if (finding.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

// An item of the section with every required attribute, each as its use wants it.
std::vector<XmlAttribute> RequiredAttributes(const SectionLayout &layout)
{
    std::vector<XmlAttribute> attributes;
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr || !attribute.required)
            continue;
        AttributeUse use = UseOf(layout, attribute);
        attributes.push_back({attribute.name, use == kUseRegistryPath ? "HKCU\\Software\\CheckRows"
                                              : use == kUseFolderKeyword
                                                  ? ""
                                                  : "C:\\CheckRows\\Absent"});
    }
    return attributes;
}

std::string OneItemScript(const std::string &section, const char *opCode,
                          const std::vector<XmlAttribute> &item,
                          const std::string &branch = testsupport::OwnBranch())
{
    return testsupport::OneVersionScript(testsupport::Section(section, opCode, Element("i", item)),
                                         std::string(), branch);
}

TEST(CheckRows, IfEmptyIsReadUnderTheOpCodesWhoseRowsReadIt)
{
    int cases = 0;
    for (const SectionLayout &layout : kSections) {
        if (AttributeFilling(layout, kIfEmpty) == nullptr)
            continue;
        for (const OperationKind &kind : OperationKinds()) {
            if (!OpCodeFits(layout, kind.opCode))
                continue;
            SCOPED_TRACE(std::string(layout.name) + " under " + kind.opCode);
            std::vector<XmlAttribute> item = RequiredAttributes(layout);
            item.push_back({AttributeFilling(layout, kIfEmpty)->name, "yes"});
            std::vector<ScriptFinding> findings = Check(OneItemScript(layout.name, kind.opCode, item));
            EXPECT_EQ(!kind.readsIfEmpty,
                      Says(findings, std::string("is ignored under op_code ") + kind.opCode));
            EXPECT_EQ(kind.readsIfEmpty, Says(findings, "=\"yes\" is known to this tool"));
            ++cases;
        }
    }
    // Files share their section's attributes with folders, which read the flag while files do not.
    EXPECT_GE(cases, 3);
}

// The name less its first letter is nearer to its own row than to any other.
std::string Misspelt(const char *name)
{
    return std::string(name).substr(1);
}

TEST(CheckRows, AMisspeltOpCodeIsTakenForItsRow)
{
    const SectionLayout &layout = kSections[0];
    for (const OperationKind &kind : OperationKinds()) {
        std::string written = Misspelt(kind.opCode);
        std::vector<ScriptFinding> findings =
            Check(OneItemScript(layout.name, written.c_str(), RequiredAttributes(layout)));
        EXPECT_TRUE(Says(findings, "op_code \"" + written + "\""));
        EXPECT_TRUE(Says(findings, std::string("(did you mean ") + kind.opCode + "?)")) << written;
    }
}

TEST(CheckRows, KeywordsAreKnownMissingOn9xAndSuggestedAsTheirRowsSay)
{
    const SectionLayout *files = FindSectionLayout("special_files");
    ASSERT_NE(nullptr, files);
    const std::string keywordAttribute = AttributeFilling(*files, kFileKeyword)->name;
    for (const FolderKeyword &keyword : FolderKeywords()) {
        SCOPED_TRACE(keyword.name);
        std::vector<XmlAttribute> item = {{AttributeFilling(*files, kFileName)->name, "a.txt"},
                                          {keywordAttribute, keyword.name}};
        std::vector<ScriptFinding> nt = Check(OneItemScript(files->name, files->opCode, item, "win_nt"));
        std::vector<ScriptFinding> nineX =
            Check(OneItemScript(files->name, files->opCode, item, "win_9x"));
        EXPECT_FALSE(Says(nt, "unknown folder keyword"));
        EXPECT_FALSE(Says(nt, "which Windows 9x and Me do not have"));
        EXPECT_EQ(keyword.ntOnly, Says(nineX, "which Windows 9x and Me do not have"));

        item[1].value = Misspelt(keyword.name);
        std::vector<ScriptFinding> misspelt = Check(OneItemScript(files->name, files->opCode, item));
        EXPECT_TRUE(Says(misspelt, "unknown folder keyword \"" + item[1].value + "\""));
        EXPECT_TRUE(Says(misspelt, std::string("(did you mean ") + keyword.name + "?)"));
    }
}

}  // namespace
