// The program's resources as the resource compiler wrote them: the main dialog's template in
// the delivered program and in this test program, every control with its class, id and
// rectangle in dialog units; and the year of the version's copyright.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BuildYear.h"
#include "resource.h"

namespace {

// Template items can name a predefined window class by one of these ordinals instead of by text;
// HasClass compares them with what the reader found.
const WORD kButtonClass = 0x0080;
const WORD kStaticClass = 0x0082;

// One control as read from the template. Either classOrdinal is nonzero or className holds text,
// never both; a text title is dropped and leaves titleOrdinal at 0.
struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    DWORD id;
    WORD classOrdinal;
    std::wstring className;
    WORD titleOrdinal;
};

// Reads a DLGTEMPLATEEX: its fixed header, the names after it, then the items, each on a
// DWORD boundary.
class CTemplateReader {
public:
    // start_ stays at the template's first byte because Align measures offsets from it, while at_
    // moves with each read.
    explicit CTemplateReader(const BYTE *start) : start_(start), at_(start) {}

    // Fields carry no offsets of their own, so each one has to be read or skipped in exactly this
    // order; leaving one out shifts everything after it.
    std::vector<TemplateItem> Items()
    {
        std::vector<TemplateItem> items;
        // The two reads run left to right and the second only if the first matched. A template
        // that is not of the extended form gives an empty list, which ExpectMainDialog then
        // reports as a wrong count.
        if (Word() != 1 || Word() != 0xFFFF)
            return items;
        Dword();  // help id
        Dword();  // extended style
        DWORD style = Dword();
        WORD count = Word();
        // Skips the dialog's own position and size; only the controls' rectangles are compared.
        at_ += 4 * sizeof(short);
        WORD ordinal = 0;
        std::wstring name;
        NameOrOrdinal(ordinal, name);  // menu
        NameOrOrdinal(ordinal, name);  // class
        Text();                        // title
        // The font fields are present only when the style has this bit. Reading them without it
        // would swallow the start of the first item.
        if (style & DS_SETFONT) {
            // Point size and weight are a WORD each, italic and character set a byte each: 6 bytes
            // before the typeface name.
            at_ += 2 * sizeof(WORD) + 2;
            Text();
        }
        for (WORD index = 0; index < count; ++index) {
            // Needed before each item, since the strings and creation data ahead of it can end on
            // any even or odd offset.
            Align();
            TemplateItem item = {};
            Dword();  // help id
            Dword();  // extended style
            item.style = Dword();
            item.x = static_cast<short>(Word());
            item.y = static_cast<short>(Word());
            item.cx = static_cast<short>(Word());
            item.cy = static_cast<short>(Word());
            item.id = Dword();
            NameOrOrdinal(item.classOrdinal, item.className);
            // The shared name variable only takes up a text title so that the reader moves past
            // it; the ordinal is what is kept.
            NameOrOrdinal(item.titleOrdinal, name);
            at_ += Word();  // creation data
            items.push_back(item);
        }
        return items;
    }

private:
    WORD Word()
    {
        WORD value;
        memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    DWORD Dword()
    {
        DWORD value;
        memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    // Reads up to and including the terminating zero, so at_ ends on the field that follows. An
    // empty string still uses one WORD.
    std::wstring Text()
    {
        std::wstring text;
        for (WORD c = Word(); c != 0; c = Word())
            text += static_cast<wchar_t>(c);
        return text;
    }
    // Handles the three encodings: 0xFFFF followed by an ordinal, a lone zero for nothing, or
    // text. Both outputs are reset first, so values of an earlier field cannot linger.
    void NameOrOrdinal(WORD &ordinal, std::wstring &name)
    {
        ordinal = 0;
        name.clear();
        WORD first = Word();
        if (first == 0xFFFF) {
            ordinal = Word();
        } else if (first != 0) {
            // The WORD just read was already the first character, so step back and let Text read
            // it again.
            at_ -= sizeof first;
            name = Text();
        }
    }
    // Rounds the offset up to a multiple of 4: at offset 26 it adds 2 and reaches 28, and at 28
    // the outer remainder turns 4 into 0.
    void Align() { at_ += (4 - (at_ - start_) % 4) % 4; }

    const BYTE *start_;
    const BYTE *at_;
};

// A failure at any step gives an empty list. The items are copies, so they remain usable after the
// module is freed.
std::vector<TemplateItem> MainDialogItems(HMODULE module)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDD_MAIN_DIALOG),
                                reinterpret_cast<LPCSTR>(RT_DIALOG));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void *bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return {};
    return CTemplateReader(static_cast<const BYTE *>(bytes)).Items();
}

// Builds a drive path from the environment's folder: /build/bin becomes
// Z:\build\bin\UninstallTool.exe. With the variable unset the result is Z:\UninstallTool.exe.
std::string DeliveredTool()
{
    const char *folder = getenv("UNINSTALL_DELIVERED_BIN_DIR");
    std::string path = std::string("Z:") + (folder != nullptr ? folder : "") + "\\UninstallTool.exe";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// What one control must look like; a classOrdinal of 0 means that only the name can match.
struct ExpectedControl {
    DWORD id;
    // A predefined class may be written by its ordinal or by its name, in any case.
    WORD classOrdinal;
    const wchar_t *className;
    short x, y, cx, cy;
};

bool HasClass(const TemplateItem &item, const ExpectedControl &expected)
{
    // The test for nonzero matters: without it a list view expected by name would match any item
    // that has no ordinal, whatever its class text.
    if (expected.classOrdinal != 0 && item.classOrdinal == expected.classOrdinal)
        return true;
    return !item.className.empty() && lstrcmpiW(expected.className, item.className.c_str()) == 0;
}

// The order is part of the expectation, because items are compared by index.
const ExpectedControl kControls[] = {
    {IDOK, kButtonClass, L"Button", 7, 39, 66, 12},
    {IDCANCEL, kButtonClass, L"Button", 80, 39, 66, 12},
    {IDC_DESCRIPTION, kStaticClass, L"Static", 32, 16, 281, 19},
    {IDC_STATUS_LIST, 0, L"SysListView32", 7, 70, 306, 134},
    {IDC_STATUS_HEADING, kStaticClass, L"Static", 7, 55, 55, 10},
    {IDC_PRODUCT_ICON, kStaticClass, L"Static", 7, 15, 20, 20},
    {IDC_STATUS_TEXT, kStaticClass, L"Static", 65, 55, 248, 10},
    {IDC_FOOTER, kStaticClass, L"Static", 169, 206, 144, 8},
};

void ExpectMainDialog(const std::vector<TemplateItem> &items)
{
    // Ends this helper on a different count, which keeps the indexing below, items[5] included,
    // within both arrays. The calling test goes on, so it still frees its module.
    ASSERT_EQ(sizeof kControls / sizeof kControls[0], items.size());
    for (size_t index = 0; index < items.size(); ++index) {
        const TemplateItem &item = items[index];
        const ExpectedControl &expected = kControls[index];
        SCOPED_TRACE("control " + std::to_string(expected.id));
        EXPECT_EQ(expected.id, item.id);
        EXPECT_TRUE(HasClass(item, expected));
        EXPECT_EQ(expected.x, item.x);
        EXPECT_EQ(expected.y, item.y);
        EXPECT_EQ(expected.cx, item.cx);
        EXPECT_EQ(expected.cy, item.cy);
    }
    // Index 5 is IDC_PRODUCT_ICON in kControls.
    const TemplateItem &icon = items[5];
    // The mask leaves only the kind of static control; visibility and other style bits may differ.
    EXPECT_EQ(static_cast<DWORD>(SS_ICON), icon.style & SS_TYPEMASK);
    EXPECT_EQ(IDI_PLACEHOLDER, icon.titleOrdinal) << "the picture before initialisation";
}

TEST(MainDialogTemplate, TheDeliveredProgramHoldsEveryControlAtItsPlace)
{
    // Mapped as data, the program's resources can be read without running any of its code.
    HMODULE tool = LoadLibraryExA(DeliveredTool().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, tool) << DeliveredTool();
    ExpectMainDialog(MainDialogItems(tool));
    FreeLibrary(tool);
}

TEST(MainDialogTemplate, TheTestProgramsCopyIsTheSame)
{
    // A null name gives the module of the running test program itself.
    ExpectMainDialog(MainDialogItems(GetModuleHandleA(nullptr)));
}

TEST(VersionResource, TheCopyrightCarriesTheYearOfTheBuild)
{
    const std::string tool = DeliveredTool();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(tool.c_str(), &ignored);
    ASSERT_NE(0u, size) << tool;
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(tool.c_str(), 0, size, block.data()));
    // Will point into block, so it is not freed and block must outlive its use.
    void *text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\LegalCopyright", &text,
                               &length));
    EXPECT_STREQ(("Copyright (C) " + std::to_string(UNINSTALL_BUILD_YEAR) + " Halvorn S.R.L").c_str(),
                 static_cast<const char *>(text));
}

}  // namespace
