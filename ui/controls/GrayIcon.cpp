// CFlatButton::MakeGrayIcon: the disabled face, a greyscale copy of the normal one.
#include "FlatButton.h"

#include <vector>

// Copies the icon's colour bitmap, replaces each pixel's colour by its brightness and builds a new
// icon from the result and the original mask. The source icon is left unchanged, and a null return
// means that some step failed. The caller owns the returned icon.
HICON CFlatButton::MakeGrayIcon(HICON icon)
{
    if (!icon)
        return nullptr;
    // GetIconInfo creates new bitmaps for mask and colour, which is why both are deleted at the
    // end on every path.
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info))
        return nullptr;
    HICON gray = nullptr;
    BITMAP colourBitmap = {};
    HDC screen = ::GetDC(nullptr);
    // An icon's hot spot is its centre, so a hot spot of 16 means a width of 32.
    int width = static_cast<int>(info.xHotspot * 2);
    int height = static_cast<int>(info.yHotspot * 2);
    // A black-and-white icon has no colour bitmap and yields null.
    if (screen && info.hbmColor && width > 0 && height > 0 &&
        ::GetObjectA(info.hbmColor, sizeof(colourBitmap), &colourBitmap)) {
        HBITMAP copy = ::CreateBitmap(width, height, colourBitmap.bmPlanes, colourBitmap.bmBitsPixel, nullptr);
        // Read and write as top-down 32-bit pixels, which keeps an alpha channel intact.
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<RGBQUAD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        if (copy && ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format,
                                DIB_RGB_COLORS) == height) {
            for (RGBQUAD& pixel : pixels) {
                if (pixel.rgbRed == 0 && pixel.rgbGreen == 0 && pixel.rgbBlue == 0)
                    continue;
                // Weights the channels by perceived brightness: pure red gives 0.299 * 255 = 76,
                // pure green 149. Alpha is not touched.
                auto level = static_cast<BYTE>(
                    static_cast<int>(0.299 * pixel.rgbRed + 0.587 * pixel.rgbGreen + 0.114 * pixel.rgbBlue));
                pixel.rgbRed = pixel.rgbGreen = pixel.rgbBlue = level;
            }
            if (::SetDIBits(screen, copy, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS) ==
                height) {
                ICONINFO grayInfo = {TRUE, info.xHotspot, info.yHotspot, info.hbmMask, copy};
                // CreateIconIndirect copies both bitmaps, so the copy and the mask can be deleted
                // below.
                gray = ::CreateIconIndirect(&grayInfo);
            }
        }
        if (copy)
            ::DeleteObject(copy);
    }
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    return gray;
}
