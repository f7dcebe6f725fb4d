// COffscreenDC: the buffered drawing of the flat header and its drag image.
#include "OffscreenDC.h"

// Redirects drawing to a memory bitmap the size of the clip box, and falls back to the target
// itself if that cannot be set up.
COffscreenDC::COffscreenDC(CDC* target) : targetDc(target->GetSafeHdc())
{
    // Preset so that each early return below leaves a DC that draws directly.
    hdc = targetDc;
    if (::GetDeviceCaps(targetDc, TECHNOLOGY) == DT_RASPRINTER)
        return;
    ::GetClipBox(targetDc, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC memory = ::CreateCompatibleDC(targetDc);
    if (!memory)
        return;
    // Made from the target because a new memory DC holds a monochrome bitmap.
    bitmap = width > 0 && height > 0 ? ::CreateCompatibleBitmap(targetDc, width, height) : nullptr;
    if (!bitmap) {
        ::DeleteDC(memory);
        return;
    }
    previousBitmap = ::SelectObject(memory, bitmap);
    // Drawing code keeps using the target's coordinates.
    ::SetWindowOrgEx(memory, area.left, area.top, nullptr);
    hdc = memory;
    buffered = TRUE;
}

COffscreenDC::~COffscreenDC()
{
    // Without a buffer, hdc is the target's own handle and must not be deleted here.
    if (!buffered)
        return;
    ::BitBlt(targetDc, area.left, area.top, area.right - area.left, area.bottom - area.top, hdc,
             area.left, area.top, SRCCOPY);
    ::SelectObject(hdc, previousBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(hdc);
}
