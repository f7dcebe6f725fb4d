// FlatMessageBox: the program's own message box, a skinned dialog built in memory with flat
// buttons, answering like the system's box (IDOK 1 ... IDNO 7).
#pragma once

#include "FlatButton.h"
#include "FlatDialog.h"
#include "MessageBoxSettings.h"
#include "MessageBoxTemplate.h"

#include <memory>
#include <string>
#include <vector>

// A control a caller adds under the text: created by create(parameter, box), placed below the
// text (or at the box's bottom) and shown.
struct MessageBoxExtraControl {
    HWND (*create)(LPARAM parameter, CFlatMessageBox* box) = nullptr;
    LPARAM parameter = 0;
    bool atBottom = false;
};

class CFlatMessageBox : public CFlatDialog {
public:
    CFlatMessageBox(const std::string& header, const std::string& message, const MessageBoxSettings& boxSettings,
                    const MessageBoxExtraControl* extraControl, const std::vector<MessageBoxItem>& items,
                    HWND parent);

    // The window the box is centred on; the box itself has no owner.
    HWND owner = nullptr;
    std::string headerText;
    std::string messageText;
    CFont headerFont;
    MessageBoxSettings settings;
    const MessageBoxExtraControl* extra = nullptr;
    BYTE hasCancelButton = 0;
    UINT timerInterval = 0;
    void (*timerCallback)(CFlatMessageBox* box, LPARAM userValue) = nullptr;
    LPARAM userValue = 0;
    int buttonCount = 0;
    std::vector<int> buttonIds;
    std::vector<std::unique_ptr<CFlatButton>> buttons;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    SIZE MeasureText(HWND control, const std::string& text) const;
    bool timerSet = false;
};

// The code page ANSI texts are converted with for the box's template.
UINT MessageBoxCodePage();

// Shows a box over parent (may be null); text null = empty, caption null = no caption bar.
// Returns the pressed button's identifier, or -1 when the box cannot be created.
int FlatMessageBox(HWND parent, const char* text, const char* caption, UINT type,
                   const MessageBoxCustom* custom = nullptr, const MessageBoxExtraControl* extra = nullptr);
