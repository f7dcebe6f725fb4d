// CImageList: an owned image list, destroyed with the object; no copies, moves allowed.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "CommonControls.h"

#include <utility>

// Keeps one HIMAGELIST that has a single owner at a time: Create makes it, the destructor destroys
// it, and a move hands it over and leaves the source null. Adding images or counting them needs a
// held list and otherwise gives -1 or 0. GetSafeHandle and the conversion only lend the handle,
// while Detach gives it away, and the caller must then destroy it.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    CImageList(CImageList&& other) noexcept : list(std::exchange(other.list, nullptr)) {}
    CImageList& operator=(CImageList&& other) noexcept
    {
        // Without this test a self-move would destroy the list and lose its images.
        if (this != &other) {
            DeleteImageList();
            list = std::exchange(other.list, nullptr);
        }
        return *this;
    }

    BOOL Create(int width, int height, UINT flags, int initial, int grow)
    {
        // The former list goes first, so a failed creation leaves the object empty instead of
        // holding the old images.
        DeleteImageList();
        list = CommonControls::ImageListCreate(width, height, flags, initial, grow);
        return list != nullptr;
    }
    int Add(HICON icon) { return list ? CommonControls::ImageListReplaceIcon(list, -1, icon) : -1; }
    int Add(HBITMAP image, HBITMAP mask) { return list ? CommonControls::ImageListAdd(list, image, mask) : -1; }
    int Add(HBITMAP image, COLORREF maskColour) { return list ? CommonControls::ImageListAddMasked(list, image, maskColour) : -1; }
    int GetImageCount() const { return list ? CommonControls::ImageListGetImageCount(list) : 0; }
    void DeleteImageList()
    {
        if (list)
            CommonControls::ImageListDestroy(list);
        list = nullptr;
    }

    HIMAGELIST GetSafeHandle() const { return list; }
    operator HIMAGELIST() const { return list; }
    HIMAGELIST Detach() { return std::exchange(list, nullptr); }

private:
    HIMAGELIST list = nullptr;
};
