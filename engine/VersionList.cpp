// The versions the script lists, and where each of them was installed.
#include "ScriptQueries.h"
#include "UninstallEngine.h"

int CUninstallEngine::ReadVersionList()
{
    if (document == nullptr || document->Root() == nullptr)
        return 0;
    CXmlElement *list = FindTopElement("version_list");
    if (list == nullptr)
        return 0;
    int expected = list->ChildCount();
    if (expected == 0)
        return 0;

    // Each version goes to the front, so the one listed last is processed first.
    int counted = 0;
    for (CXmlElement *child = list->NextChild(nullptr); child != nullptr;
         child = list->NextChild(child)) {
        VersionEntry entry;
        entry.displayName = child->Contents() != nullptr ? child->Contents() : "";
        entry.key = child->Name() != nullptr ? child->Name() : "";
        versions.push_front(entry);
        ++counted;
    }
    return counted == expected ? counted : -1;
}

int CUninstallEngine::FindAppPath()
{
    registryAppPath.clear();
    if (versionKey.empty())
        return 0;
    char keyPath[ScriptBufferSize];
    if (!GetPathAttribute(versionKey.c_str(), "app_path", "key", keyPath, sizeof keyPath))
        return 0;
    char valueName[ScriptBufferSize];
    if (!GetPathAttribute(versionKey.c_str(), "app_path", "name", valueName, sizeof valueName))
        return 0;
    registryAppPath = operations.ReadRegistryString(keyPath, valueName);
    return registryAppPath.empty() ? 0 : 1;
}

int CUninstallEngine::FindInstallFolder()
{
    if (versionKey.empty())
        return 0;
    char name[ScriptBufferSize];
    if (!GetPathAttribute(versionKey.c_str(), "install_folder", "name", name, sizeof name))
        return 0;
    // An empty name is still a folder: Program Files itself.
    installFolder = name;
    return 1;
}
