// Until the main window exists: loads config.xml from the program's folder through the engine
// and reports the result.
#include <windows.h>

#include <cstdio>
#include <string>

#include "UninstallEngine.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module, length);
    folder.erase(folder.find_last_of('\\') + 1);

    CUninstallEngine engine;
    std::string script = folder + "config.xml";
    if (engine.LoadScript(script.c_str())) {
        printf("Loaded configuration file %s\n", script.c_str());
        return 0;
    }
    printf("ERROR\n%s", engine.GetErrorText());
    return 1;
}
