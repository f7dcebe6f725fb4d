// The two win.ini entries the product leaves behind, deleted at the start of every run.
#include "UninstallOperations.h"

void CUninstallOperations::CleanWinIni()
{
    // Without a Windows folder the name falls back to win.ini in the root of the current drive.
    std::string file;
    GetSpecialFolder("windows_folder", file);
    if (file.empty() || file[file.size() - 1] != '\\')
        file += '\\';
    file += "win.ini";
    systemCalls.writeProfileString("Internal", "Device", nullptr, file.c_str());
    systemCalls.writeProfileString("Internal", "Network", nullptr, file.c_str());
}
