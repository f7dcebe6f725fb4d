// Installs the demo Corvantis 9 (registered, its program running) and Corvantis 8 (in its usual
// folder, unregistered) for the real program to remove; the sleeping helper must lie beside it.
// With --hold it then keeps Corvantis 9's CvShell.dll open, as a program using it would, until
// it is ended, so that file and its folder wait for the restart.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DemoInstallation.h"
#include "RestartQueue.h"
#include "EngineHarness.h"

int main(int argc, char **argv)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of('\\') + 1);
    demo::Install(9, folder);
    demo::Install(8, folder);
    printf("Installed Corvantis 9 (registered, running) and Corvantis 8 (unregistered)\n");
    if (argc < 2 || strcmp(argv[1], "--hold") != 0)
        return 0;
    std::string inUse = testsupport::ProgramFilesFolder() + "\\Corvantis\\Corvantis 9\\CvShell.dll";
    restartqueue::CHeldOpen held(inUse);
    if (!held.IsHeld())
        return 1;
    printf("Holding %s open\n", inUse.c_str());
    fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
