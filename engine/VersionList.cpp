// The versions the script lists, and where each of them was installed.
#include "CanonicalPath.h"
#include "DebugTrace.h"
#include "ScriptBranch.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "UninstallEngine.h"

namespace {

// An attribute of the version's app_path or install_folder element as the system takes it; a
// value that does not fit (ScriptValueForSystem) counts as absent. Read without
// GetPathAttribute, which cuts every value it copies to 1023 bytes.
bool ReadFolderValue(CUninstallEngine &engine, const char *element, const char *attribute,
                     std::string &value)
{
    char buffer[ScriptBufferSize + 1];
    CXmlElement *holder = engine.FindSection(engine.versionKey.c_str(), element);
    if (!engine.GetAttribute(holder, attribute, buffer, sizeof buffer))
        return false;
    ScriptValueFit fit = ScriptValueForSystem(buffer, engine.operations.platformId, value);
    if (fit == kValueFits)
        return true;
    DebugTrace("Ignoring the %s of version %s: its %s %s", element, engine.versionKey.c_str(),
               attribute, ScriptValueFault(fit).c_str());
    return false;
}

}  // namespace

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
        entry.displayName = ScriptTextForDisplay(child->Contents(), operations.platformId);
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
    std::string keyPath;
    std::string valueName;
    if (!ReadFolderValue(*this, kAppPathElement, "key", keyPath) ||
        !ReadFolderValue(*this, kAppPathElement, "name", valueName))
        return 0;
    // Optional: without it, the view a 32-bit program sees, as always.
    std::string view;
    ReadFolderValue(*this, kAppPathElement, "view", view);
    registryAppPath =
        operations.ReadRegistryString(keyPath.c_str(), valueName.c_str(), RegistryViewOf(view));
    // A relative value would name a folder below wherever the tool was started from.
    std::string canonical;
    if (!registryAppPath.empty() && CanonicalPath(registryAppPath, canonical) != kPathFull) {
        DebugTrace("The installation folder %s is not a full path: it counts as not found",
                   registryAppPath.c_str());
        registryAppPath.clear();
    }
    return registryAppPath.empty() ? 0 : 1;
}

int CUninstallEngine::FindInstallFolder()
{
    if (versionKey.empty())
        return 0;
    std::string name;
    if (!ReadFolderValue(*this, kInstallFolderElement, "name", name))
        return 0;
    // An empty name is still a folder: Program Files itself.
    installFolder = name;
    return 1;
}
