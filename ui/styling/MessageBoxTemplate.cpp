// Choosing a box's buttons, laying out its items and writing its DLGTEMPLATEEX.
#include "MessageBoxTemplate.h"

#include <initializer_list>

namespace {
// Turns a message-box type, the settings and an optional custom record into a dialog template in
// memory. LayOutMessageBox takes the button row from ChooseMessageBoxButtons, derives the box size
// from it and adds the picture and the statics; BuildMessageBoxTemplate then writes that item list
// field by field through TemplateWriter. The button labels pass through a process-wide table, and
// Button() copies them out, so finished items no longer depend on it.
constexpr WORD buttonClass = 0x0080;
constexpr WORD staticClass = 0x0082;
constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;
// SS_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
constexpr DWORD textStyle = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP;
constexpr DWORD pictureStyle = WS_CHILD | WS_VISIBLE | SS_BITMAP;

// The values index ButtonRecords(), so both must keep the same order. The first seven also equal
// the button identifier minus 1, which lets the settings labels be copied by index.
enum ButtonKind { kindOk, kindCancel, kindAbort, kindRetry, kindIgnore, kindYes, kindNo, kindButton1, kindButton2, kindButton3 };

struct ButtonRecord {
    int id;
    std::wstring label;
};

// The button records live for the process; each use writes its labels into them first.
ButtonRecord* ButtonRecords()
{
    static ButtonRecord records[10] = {
        {IDOK, L"&Ok"},     {IDCANCEL, L"&Cancel"}, {IDABORT, L"&Abort"},   {IDRETRY, L"&Retry"},
        {IDIGNORE, L"&Ignore"}, {IDYES, L"&Yes"},   {IDNO, L"&No"},         {1, L"&Button1"},
        {2, L"&Button2"},   {3, L"&Button3"}};
    return records;
}

// Alignment is counted from the first byte of data; it holds in memory because Finish() hands the
// bytes over in a block of DWORDs.
class TemplateWriter {
public:
    void Word(WORD value)
    {
        data.push_back(static_cast<BYTE>(value & 0xFF));
        data.push_back(static_cast<BYTE>(value >> 8));
    }
    void DWord(DWORD value)
    {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void String(const std::wstring& text)
    {
        for (wchar_t c : text)
            Word(static_cast<WORD>(c));
        // The terminator is written even for empty text, which becomes a single zero word.
        Word(0);
    }
    void AlignDWord()
    {
        while (data.size() % 4)
            data.push_back(0);
    }
    std::vector<DWORD> Finish()
    {
        // Without this padding the division below would drop up to three trailing bytes. The bytes
        // 01 00 FF FF become the DWORD 0xFFFF0001.
        AlignDWord();
        std::vector<DWORD> block(data.size() / 4);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<DWORD>(data[4 * i]) | (static_cast<DWORD>(data[4 * i + 1]) << 8) |
                       (static_cast<DWORD>(data[4 * i + 2]) << 16) | (static_cast<DWORD>(data[4 * i + 3]) << 24);
        return block;
    }

private:
    std::vector<BYTE> data;
};

MessageBoxItem Button(ButtonKind kind)
{
    const ButtonRecord& record = ButtonRecords()[kind];
    return {buttonClass, buttonStyle, 0, 0, messageBoxButtonWidth, messageBoxButtonHeight, record.id, record.label, 0};
}
}

std::vector<MessageBoxItem> ChooseMessageBoxButtons(UINT type, const MessageBoxSettings& settings,
                                                    const MessageBoxCustom* custom)
{
    ButtonRecord* records = ButtonRecords();
    // Done on every call, since the table still holds the labels of the previous box.
    for (int i = 0; i < 7; ++i)
        records[i].label = settings.labels[i];
    // Room for three buttons; use() does not check the bound, so no case may add more.
    ButtonKind kinds[3] = {};
    size_t count = 0;
    auto use = [&](std::initializer_list<ButtonKind> chosen) {
        for (ButtonKind kind : chosen)
            kinds[count++] = kind;
    };
    switch (type & 0xF) {
    case MB_OK:
        use({kindOk});
        break;
    case MB_OKCANCEL:
        use({kindOk, kindCancel});
        break;
    case MB_ABORTRETRYIGNORE:
        use({kindAbort, kindRetry, kindIgnore});
        break;
    case MB_YESNOCANCEL:
        use({kindYes, kindNo, kindCancel});
        break;
    case MB_YESNO:
        use({kindYes, kindNo});
        break;
    case MB_RETRYCANCEL:
        use({kindRetry, kindCancel});
        break;
    // Custom buttons return the identifiers 1 to 3, the same numbers as IDOK, IDCANCEL and
    // IDABORT. Without a custom record the box falls back to a single OK button.
    case 15:
        if (!custom) {
            use({kindOk});
            break;
        }
        for (int i = 0; i < 3; ++i)
            records[kindButton1 + i].label = custom->buttonLabels[i];
        // The first button is added whatever buttonCount says, so a count of 0 still gives one
        // button.
        use({kindButton1});
        if (custom->buttonCount >= 2)
            use({kindButton2});
        if (custom->buttonCount >= 3)
            use({kindButton3});
        break;
    // Other values give no buttons; LayOutMessageBox then arrives at a width of 40 and a height of
    // 56.
    default:
        break;
    }

    std::vector<MessageBoxItem> buttons;
    short x = 20;
    for (size_t i = 0; i < count; ++i) {
        MessageBoxItem item = Button(kinds[i]);
        item.x = x;
        item.y = messageBoxButtonTop;
        // Three buttons of width 66 start at 20, 96 and 172. The gap of 10 is also counted in
        // LayOutMessageBox, so change both together.
        x = static_cast<short>(x + item.cx + 10);
        buttons.push_back(item);
    }
    // A default that the row does not have falls back to the first button, as with MB_OK combined
    // with MB_DEFBUTTON2.
    size_t defaultIndex = 0;
    if ((type & 0xF00) == MB_DEFBUTTON2 && buttons.size() >= 2)
        defaultIndex = 1;
    else if ((type & 0xF00) == MB_DEFBUTTON3 && buttons.size() >= 3)
        defaultIndex = 2;
    if (!buttons.empty())
        buttons[defaultIndex].style |= BS_DEFPUSHBUTTON;
    return buttons;
}

std::vector<MessageBoxItem> LayOutMessageBox(UINT type, bool hasCaption, const MessageBoxSettings& settings,
                                             const MessageBoxCustom* custom, short* width, short* height)
{
    std::vector<MessageBoxItem> buttons = ChooseMessageBoxButtons(type, settings, custom);
    // Margins of 20 on both sides. Three buttons give 40 + 66 + 76 + 76 = 258, so the last one
    // ends at 238.
    int boxWidth = 40;
    int tallest = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        boxWidth += buttons[i].cx + (i ? 10 : 0);
        if (buttons[i].cy > tallest)
            tallest = buttons[i].cy;
    }
    *width = static_cast<short>(boxWidth);
    *height = static_cast<short>(tallest + 56);

    std::vector<MessageBoxItem> items;
    // The size stays 0 because an SS_BITMAP static takes its size from the bitmap.
    if (!hasCaption && settings.picture)
        items.push_back({staticClass, pictureStyle, 1, 1, 0, 0, -1, L"", static_cast<WORD>(settings.picture)});
    for (const MessageBoxItem& button : buttons)
        items.push_back(button);
    auto textWidth = static_cast<short>(boxWidth - 40);
    // Header and message share one position and have height 0 and no text here; the template
    // carries only their place, width and identifiers.
    if (custom && !custom->headerText.empty())
        items.push_back({staticClass, textStyle, 20, 28, textWidth, 0, headerStaticId, L"", 0});
    items.push_back({staticClass, textStyle, 20, 28, textWidth, 0, messageStaticId, L"", 0});
    return items;
}

std::vector<DWORD> BuildMessageBoxTemplate(const std::wstring& caption, short width, short height,
                                           const std::vector<MessageBoxItem>& items)
{
    TemplateWriter writer;
    writer.Word(1);          // dlgVer
    writer.Word(0xFFFF);     // signature
    writer.DWord(0);         // helpID
    writer.DWord(0);         // exStyle
    // DS_SETFONT announces the size, weight, italic, character set and typeface fields after the
    // caption; flag and fields must be kept or removed together.
    writer.DWord(WS_POPUP | WS_VISIBLE | DS_SETFONT);
    // Must equal the number of items written by the loop below, as the dialog manager reads that
    // many.
    writer.Word(static_cast<WORD>(items.size()));
    writer.Word(0);
    writer.Word(0);
    writer.Word(static_cast<WORD>(width));
    writer.Word(static_cast<WORD>(height));
    writer.Word(0);          // no menu
    writer.Word(0);          // the standard dialog class
    writer.String(caption);
    writer.Word(8);          // point size
    writer.Word(FW_NORMAL);
    writer.Word(0);          // italic 0, character set 0
    writer.String(L"Tahoma");
    for (const MessageBoxItem& item : items) {
        // Each item record has to start on a DWORD boundary, and the strings before it can end on
        // an odd word.
        writer.AlignDWord();
        writer.DWord(0);
        writer.DWord(0);
        writer.DWord(item.style);
        writer.Word(static_cast<WORD>(item.x));
        writer.Word(static_cast<WORD>(item.y));
        writer.Word(static_cast<WORD>(item.cx));
        writer.Word(static_cast<WORD>(item.cy));
        writer.DWord(static_cast<DWORD>(item.id));
        // 0xFFFF says that a class atom follows instead of a class name; before the title it
        // likewise announces a resource ordinal.
        writer.Word(0xFFFF);
        writer.Word(item.classAtom);
        if (item.ordinal) {
            writer.Word(0xFFFF);
            writer.Word(item.ordinal);
        } else {
            writer.String(item.title);
        }
        writer.Word(0);      // no creation data
    }
    return writer.Finish();
}
