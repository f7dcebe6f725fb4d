// The common controls library, reached at run time through a table loaded from the system
// folder: a static import would let a comctl32.dll planted beside the program load first.
#pragma once

#include <windows.h>
#include <commctrl.h>

// Loads comctl32 by its full path once and registers the classes the dialogs use (list view,
// header); until then no dialog naming those classes can be created. 1 when both succeeded.
BOOL LoadCommonControls();

// The library functions the windows call. Each loads the library first when needed and
// answers as the call does on failure when the library or the function is missing.
namespace CommonControls {
HIMAGELIST ImageListCreate(int width, int height, UINT flags, int initial, int grow);
BOOL ImageListDestroy(HIMAGELIST list);
int ImageListReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageListAdd(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageListAddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
int ImageListGetImageCount(HIMAGELIST list);
BOOL ImageListGetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
BOOL ImageListDrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height,
                     COLORREF background, COLORREF foreground, UINT style);
}  // namespace CommonControls
