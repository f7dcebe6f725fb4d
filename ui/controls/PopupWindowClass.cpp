// Registration of the header's drag popup classes.
#include "PopupWindowClass.h"

#include "ResourceException.h"

// Looks the class name up first and registers it only if absent, so each popup's constructor can
// call this without failing on a duplicate.
void RegisterPopupWindowClass(const char* className, HBRUSH background)
{
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA existing = {};
    if (::GetClassInfoA(instance, className, &existing))
        return;
    WNDCLASSA windowClass = {};
    windowClass.style = CS_SAVEBITS;
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // With a null brush, the window must paint its background in WM_ERASEBKGND.
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    if (!::RegisterClassA(&windowClass))
        throw CResourceException();
}
