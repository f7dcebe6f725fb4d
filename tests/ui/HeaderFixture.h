// A flat header in a parent window on the screen, with columns added by the test.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "FlatHeaderCtrl.h"
#include "HeaderTestSupport.h"

namespace headertest {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);

class HeaderFixture : public testing::Test {
public:
    // Low on the screen, clear of the dialogs other window tests centre on it.
    static constexpr int kLeft = 300, kTop = 620, kWidth = 640, kHeight = 24;

protected:
    void MakeHeader(DWORD extraStyle)
    {
        ASSERT_TRUE(parent.Create(kLeft, kTop, kWidth, 120));
        const RECT rect = {0, 0, kWidth - 20, kHeight};
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS | extraStyle, rect, parent, 7));
    }
    void TearDown() override
    {
        header.DestroyWindow();
        parent.DestroyWindow();
        Pump(10);
    }

    int AddColumn(const std::string& text, int width, int format = HDF_LEFT | HDF_STRING)
    {
        HDITEMA item = {};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<char*>(text.c_str());
        item.cxy = width;
        item.fmt = format;
        return header.InsertItem(header.GetItemCount(), &item);
    }

    // The header as it is on the screen now, after every pending paint.
    Capture Shot()
    {
        header.Invalidate(TRUE);
        header.UpdateWindow();
        Pump(20);
        RECT rect = header.GetWindowRect();
        return Capture(rect);
    }

    // Screen point of a header client point.
    POINT Screen(int x, int y) const
    {
        POINT point = {x, y};
        ::ClientToScreen(header, &point);
        return point;
    }

    CTestParent parent;
    CFlatHeaderCtrl header;
};

}  // namespace headertest
