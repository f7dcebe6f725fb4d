// COffscreenDC: draws into a bitmap of the target's clip box and copies it to the target in one
// operation when it goes out of scope; on a printer it draws straight to the target.
#pragma once

#include "Dc.h"

class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* target);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // TRUE when drawing goes to the off-screen bitmap.
    BOOL IsBuffered() const { return buffered; }

private:
    HDC targetDc = nullptr;
    RECT area = {};
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    BOOL buffered = FALSE;
};
