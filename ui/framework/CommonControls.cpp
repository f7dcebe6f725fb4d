// The run-time table of comctl32 functions, filled once from the library in the system folder.
#include "CommonControls.h"

#include "SystemLibrary.h"

namespace {
struct CommonControlsTable {
    decltype(&::InitCommonControlsEx) initCommonControlsEx;
    decltype(&::InitCommonControls) initCommonControls;
    decltype(&::ImageList_Create) imageListCreate;
    decltype(&::ImageList_Destroy) imageListDestroy;
    decltype(&::ImageList_ReplaceIcon) imageListReplaceIcon;
    decltype(&::ImageList_Add) imageListAdd;
    decltype(&::ImageList_AddMasked) imageListAddMasked;
    decltype(&::ImageList_GetImageCount) imageListGetImageCount;
    decltype(&::ImageList_GetImageInfo) imageListGetImageInfo;
    decltype(&::ImageList_DrawEx) imageListDrawEx;
};

// Filled on the first call, which the dialog thread makes before any worker exists; a second
// thread racing it would only load the same library and store the same addresses again.
CommonControlsTable table;
volatile LONG loaded = 0;
BOOL registered = FALSE;

template <typename Function>
void Resolve(HMODULE library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

const CommonControlsTable& Table()
{
    if (loaded)
        return table;
    HMODULE library = LoadSystemLibrary("comctl32.dll");
    if (library) {
        Resolve(library, "InitCommonControlsEx", table.initCommonControlsEx);
        Resolve(library, "InitCommonControls", table.initCommonControls);
        Resolve(library, "ImageList_Create", table.imageListCreate);
        Resolve(library, "ImageList_Destroy", table.imageListDestroy);
        Resolve(library, "ImageList_ReplaceIcon", table.imageListReplaceIcon);
        Resolve(library, "ImageList_Add", table.imageListAdd);
        Resolve(library, "ImageList_AddMasked", table.imageListAddMasked);
        Resolve(library, "ImageList_GetImageCount", table.imageListGetImageCount);
        Resolve(library, "ImageList_GetImageInfo", table.imageListGetImageInfo);
        Resolve(library, "ImageList_DrawEx", table.imageListDrawEx);
        // The library stays loaded for the life of the process: the classes it registered
        // and every image list made through it depend on it.
        if (table.initCommonControlsEx) {
            INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
            registered = table.initCommonControlsEx(&classes);
        } else if (table.initCommonControls) {
            // Libraries before version 4.70 have only the call that registers everything.
            table.initCommonControls();
            registered = TRUE;
        }
    }
    ::InterlockedExchange(&loaded, 1);
    return table;
}
}  // namespace

BOOL LoadCommonControls()
{
    return Table().imageListCreate != nullptr && registered;
}

namespace CommonControls {
HIMAGELIST ImageListCreate(int width, int height, UINT flags, int initial, int grow)
{
    auto function = Table().imageListCreate;
    return function ? function(width, height, flags, initial, grow) : nullptr;
}

BOOL ImageListDestroy(HIMAGELIST list)
{
    auto function = Table().imageListDestroy;
    return function ? function(list) : FALSE;
}

int ImageListReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    auto function = Table().imageListReplaceIcon;
    return function ? function(list, index, icon) : -1;
}

int ImageListAdd(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    auto function = Table().imageListAdd;
    return function ? function(list, image, mask) : -1;
}

int ImageListAddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour)
{
    auto function = Table().imageListAddMasked;
    return function ? function(list, image, maskColour) : -1;
}

int ImageListGetImageCount(HIMAGELIST list)
{
    auto function = Table().imageListGetImageCount;
    return function ? function(list) : 0;
}

BOOL ImageListGetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    auto function = Table().imageListGetImageInfo;
    return function ? function(list, index, info) : FALSE;
}

BOOL ImageListDrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height,
                     COLORREF background, COLORREF foreground, UINT style)
{
    auto function = Table().imageListDrawEx;
    return function ? function(list, index, dc, x, y, width, height, background, foreground, style) : FALSE;
}
}  // namespace CommonControls
