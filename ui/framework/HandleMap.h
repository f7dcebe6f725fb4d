// The calling thread's map from window handle to the object bound to it.
#pragma once

#include <windows.h>

class CWnd;

namespace handle_map {
CWnd* Find(HWND window);
void Add(HWND window, CWnd* object);
void Remove(HWND window);
}
