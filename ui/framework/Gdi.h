// Owning wrappers of GDI objects: one owner, no copies, moves allowed; stock objects are held
// without being owned, so deleting the wrapper never deletes a stock object.
#pragma once

#include <windows.h>

#include <utility>

template <class Handle>
class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(Handle fresh) : handle(fresh), owned(fresh != nullptr) {}
    ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : handle(other.handle), owned(other.owned)
    {
        other.handle = nullptr;
        other.owned = false;
    }
    CGdiObject& operator=(CGdiObject&& other) noexcept
    {
        if (this != &other) {
            DeleteObject();
            handle = std::exchange(other.handle, nullptr);
            owned = std::exchange(other.owned, false);
        }
        return *this;
    }

    // Takes ownership of a new handle, deleting the previous one; FALSE for a null handle.
    BOOL Attach(Handle fresh)
    {
        DeleteObject();
        handle = fresh;
        owned = fresh != nullptr;
        return fresh != nullptr;
    }
    // Holds a stock object, which is never deleted.
    void AttachStock(int stockObject)
    {
        DeleteObject();
        handle = static_cast<Handle>(::GetStockObject(stockObject));
        owned = false;
    }
    Handle Detach()
    {
        owned = false;
        return std::exchange(handle, nullptr);
    }
    void DeleteObject()
    {
        if (handle && owned)
            ::DeleteObject(handle);
        handle = nullptr;
        owned = false;
    }

    Handle Get() const { return handle; }
    operator Handle() const { return handle; }
    bool IsOwned() const { return owned; }

private:
    Handle handle = nullptr;
    bool owned = false;
};

class CPen : public CGdiObject<HPEN> {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
};

class CBrush : public CGdiObject<HBRUSH> {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
};

class CFont : public CGdiObject<HFONT> {
public:
    BOOL CreateFontIndirect(const LOGFONTA& description) { return Attach(::CreateFontIndirectA(&description)); }
    // The description of this font (or of any font handle); FALSE when it cannot be read.
    static BOOL Describe(HFONT font, LOGFONTA* description)
    {
        return font && ::GetObjectA(font, sizeof(LOGFONTA), description) == sizeof(LOGFONTA);
    }
};

class CBitmap : public CGdiObject<HBITMAP> {
public:
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height)
    {
        return Attach(::CreateCompatibleBitmap(dc, width, height));
    }
};

class CRgn : public CGdiObject<HRGN> {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom)
    {
        return Attach(::CreateRectRgn(left, top, right, bottom));
    }
    BOOL CreateRectRgnIndirect(const RECT& rect) { return Attach(::CreateRectRgnIndirect(&rect)); }
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode)
    {
        return Attach(::CreatePolygonRgn(points, count, fillMode));
    }
    // this = first combined with second; returns the region type, ERROR on failure.
    int CombineRgn(HRGN first, HRGN second, int mode) { return ::CombineRgn(Get(), first, second, mode); }
};

// An owned icon (DestroyIcon), same rules as the GDI objects.
class CIcon {
public:
    CIcon() = default;
    explicit CIcon(HICON owned) : icon(owned) {}
    ~CIcon() { Destroy(); }
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;
    CIcon(CIcon&& other) noexcept : icon(std::exchange(other.icon, nullptr)) {}
    CIcon& operator=(CIcon&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            icon = std::exchange(other.icon, nullptr);
        }
        return *this;
    }
    void Destroy()
    {
        if (icon)
            ::DestroyIcon(icon);
        icon = nullptr;
    }
    HICON Get() const { return icon; }
    operator HICON() const { return icon; }
    HICON Detach() { return std::exchange(icon, nullptr); }

private:
    HICON icon = nullptr;
};
