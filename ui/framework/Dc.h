// Device contexts: CDC is a view of a DC; CPaintDC, CWindowDC, CClientDC and CMemoryDC own one
// for a scope and put back every object selected into it before they let it go.
// CSelectObject selects an object for a scope and selects the previous one back.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

class CDC {
public:
    CDC() = default;
    explicit CDC(HDC view) : hdc(view) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return hdc; }
    operator HDC() const { return hdc; }

    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(hdc, object); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(hdc, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(hdc, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(hdc, mode); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(hdc, index); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(hdc, x, y); }

    // A rectangle of one colour (ExtTextOut with an opaque background, leaving the DC's
    // background colour as it was).
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour)
    {
        RECT rect = {x, y, x + width, y + height};
        FillSolidRect(rect, colour);
    }
    void FillSolidRect(const RECT& rect, COLORREF colour)
    {
        COLORREF previous = ::SetBkColor(hdc, colour);
        ::ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
        ::SetBkColor(hdc, previous);
    }
    int FillRect(const RECT& rect, HBRUSH brush) { return ::FillRect(hdc, &rect, brush); }
    BOOL RoundRect(const RECT& rect, int ellipseWidth, int ellipseHeight)
    {
        return ::RoundRect(hdc, rect.left, rect.top, rect.right, rect.bottom, ellipseWidth, ellipseHeight);
    }
    int DrawText(const std::string& text, RECT* rect, UINT format)
    {
        return ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), rect, format);
    }
    SIZE GetTextExtent(const std::string& text) const
    {
        SIZE size = {0, 0};
        ::GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    BOOL BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
    {
        return ::BitBlt(hdc, x, y, width, height, source, sourceX, sourceY, rop);
    }
    BOOL DrawIconEx(int x, int y, HICON icon, int width, int height, UINT flags)
    {
        return ::DrawIconEx(hdc, x, y, icon, width, height, 0, nullptr, flags);
    }
    int SelectClipRgn(HRGN region) { return ::SelectClipRgn(hdc, region); }
    int IntersectClipRect(const RECT& rect)
    {
        return ::IntersectClipRect(hdc, rect.left, rect.top, rect.right, rect.bottom);
    }
    RECT GetClipBox() const
    {
        RECT box = {};
        ::GetClipBox(hdc, &box);
        return box;
    }
    BOOL MoveTo(int x, int y) { return ::MoveToEx(hdc, x, y, nullptr); }
    BOOL LineTo(int x, int y) { return ::LineTo(hdc, x, y); }

protected:
    HDC hdc = nullptr;
};

// Selects an object for the scope and selects the previous one back at its end.
class CSelectObject {
public:
    CSelectObject(HDC target, HGDIOBJ object)
        : dc(target), previous(object ? ::SelectObject(target, object) : nullptr) {}
    ~CSelectObject()
    {
        if (previous)
            ::SelectObject(dc, previous);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// A DC owned for a scope: the state at the start is saved and restored at the end, so every
// selection made through it is undone before the DC is released.
class CScopedDC : public CDC {
protected:
    void Start(HDC fresh)
    {
        hdc = fresh;
        saved = fresh ? ::SaveDC(fresh) : 0;
    }
    void Restore()
    {
        if (hdc && saved)
            ::RestoreDC(hdc, saved);
        saved = 0;
    }

private:
    int saved = 0;
};

class CPaintDC : public CScopedDC {
public:
    explicit CPaintDC(HWND window) : owner(window) { Start(::BeginPaint(window, &paint)); }
    ~CPaintDC() override
    {
        Restore();
        ::EndPaint(owner, &paint);
    }
    const PAINTSTRUCT& Paint() const { return paint; }

private:
    HWND owner;
    PAINTSTRUCT paint = {};
};

class CWindowDC : public CScopedDC {
public:
    explicit CWindowDC(HWND window) : owner(window) { Start(::GetWindowDC(window)); }
    ~CWindowDC() override
    {
        Restore();
        if (hdc)
            ::ReleaseDC(owner, hdc);
    }

private:
    HWND owner;
};

class CClientDC : public CScopedDC {
public:
    explicit CClientDC(HWND window) : owner(window) { Start(::GetDC(window)); }
    ~CClientDC() override
    {
        Restore();
        if (hdc)
            ::ReleaseDC(owner, hdc);
    }

private:
    HWND owner;
};

// A memory DC compatible with another, optionally with its own compatible bitmap selected.
class CMemoryDC : public CScopedDC {
public:
    explicit CMemoryDC(HDC compatibleWith) { Start(::CreateCompatibleDC(compatibleWith)); }
    CMemoryDC(HDC compatibleWith, int width, int height) : CMemoryDC(compatibleWith)
    {
        bitmap = ::CreateCompatibleBitmap(compatibleWith, width, height);
        if (hdc && bitmap)
            ::SelectObject(hdc, bitmap);
    }
    ~CMemoryDC() override
    {
        Restore();
        if (hdc)
            ::DeleteDC(hdc);
        if (bitmap)
            ::DeleteObject(bitmap);
    }
    HBITMAP Bitmap() const { return bitmap; }

private:
    HBITMAP bitmap = nullptr;
};
