// The engine's lookups into the loaded script; the rules live with the tree in CScriptQueries.
#include "ScriptQueries.h"

#include "UninstallEngine.h"

// Each lookup that starts from the tree wraps the current document in a CScriptQueries for that
// one call, so nothing is cached between calls and a reload takes effect at once. Before a load
// and after UnloadScript the document handed over is null.
CXmlElement *CUninstallEngine::FindTopElement(const char *name)
{
    return CScriptQueries(document).FindTopElement(name);
}

CXmlElement *CUninstallEngine::FindChildElement(const char *name, CXmlElement *parent)
{
    return CScriptQueries(document).FindChildElement(name, parent);
}

CXmlElement *CUninstallEngine::FindSection(const char *path, const char *name)
{
    return CScriptQueries(document).FindSection(path, name);
}

// Works from the element alone through a static function, so the document plays no part.
int CUninstallEngine::GetAttribute(CXmlElement *element, const char *name, char *buffer,
                                   int size)
{
    return CScriptQueries::GetAttribute(element, name, buffer, size);
}

int CUninstallEngine::GetPathAttribute(const char *path, const char *childName,
                                       const char *attributeName, char *buffer, int size)
{
    return CScriptQueries(document).GetPathAttribute(path, childName, attributeName, buffer,
                                                     size);
}
