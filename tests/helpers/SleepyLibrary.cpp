// A library that does nothing: the termination tests copy it under a name of their own and have
// a sleeping process load it, so the process can be found by that name.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
