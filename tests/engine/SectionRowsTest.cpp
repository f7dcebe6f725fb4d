// The section table and the keyword table read the operations' rows: each section fills exactly
// the fields its op code's row reads, and each keyword's row alone decides whether the items
// below it are a user's own.
#include <gtest/gtest.h>

#include <string>

#include "EngineHarness.h"
#include "FolderKeywords.h"
#include "OperationTable.h"
#include "SectionTable.h"

using namespace enginetest;
using testsupport::Element;

namespace {

const RequestField kEveryField[] = {&OperationRequest::first, &OperationRequest::second,
                                    &OperationRequest::third, &OperationRequest::fourth,
                                    kIfEmpty, kView, kToolDigest};

int Filling(const SectionLayout &layout, RequestField field)
{
    int count = 0;
    for (const ItemAttribute &attribute : layout.attributes)
        if (attribute.name != nullptr && attribute.field == field)
            ++count;
    return count;
}

TEST(SectionRows, EachSectionFillsWhatItsOpCodesRowReads)
{
    for (const SectionLayout &layout : kSections) {
        SCOPED_TRACE(layout.name);
        const OperationKind *kind = FindOperation(layout.opCode);
        ASSERT_NE(nullptr, kind);
        EXPECT_EQ(kind, &OperationOf(layout));
        EXPECT_TRUE(IsOpCode(layout.opCode));
        EXPECT_TRUE(OpCodeFits(layout, layout.opCode));
        for (RequestField field : kEveryField)
            EXPECT_EQ(FieldUseOf(*kind, field) != nullptr ? 1 : 0, Filling(layout, field));
        for (const ItemAttribute &attribute : layout.attributes) {
            if (attribute.name == nullptr)
                continue;
            ASSERT_NE(nullptr, FieldUseOf(*kind, attribute.field)) << attribute.name;
            EXPECT_EQ(*FieldUseOf(*kind, attribute.field), UseOf(layout, attribute))
                << attribute.name;
        }
    }
}

// Every row's keyword, as a del_file item's folder, in the case the row gives and in capitals.
TEST(SectionRows, AKeywordsRowAloneMakesItsItemsAUsersOwn)
{
    for (const FolderKeyword &keyword : FolderKeywords()) {
        std::string upper = keyword.name;
        for (char &c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        for (const std::string &written : {std::string(keyword.name), upper}) {
            CRecordingEngine recording;
            ASSERT_TRUE(recording.Load(testsupport::OneVersionScript(testsupport::Section(
                "special_files", kDelFile,
                Element("f", {{"name", "SectionRowsAbsent.txt"}, {"path", written}})))));
            recording.RunAndUnload();
            EXPECT_EQ(keyword.perUser, recording.engine.userScopedItemsMet) << written;
        }
    }
}

}  // namespace
