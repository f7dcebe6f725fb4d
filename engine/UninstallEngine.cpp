// Construction, destruction, the callback and tools-folder registration, and status reporting.
#include "UninstallEngine.h"

#include "XmlDocument.h"
#include "XmlParser.h"

// A new engine has no script, callback, other users or stop request, and every raw pointer starts
// null so that the first UnloadScript has nothing to delete. LoadScript fills document and parser,
// and UnloadScript, also called by the destructor, releases them.
CUninstallEngine::CUninstallEngine()
    : document(nullptr),
      parser(nullptr),
      scriptLoaded(0),
      restartNeeded(0),
      statusCallback(nullptr),
      callbackContext(nullptr),
      versionRow(-1),
      folderOrigin(kFolderNotFound),
      currentSection(nullptr),
      otherUsers(nullptr),
      userScopedItemsMet(false),
      stopRequest(nullptr),
      stopped(false)
{
}

bool CUninstallEngine::StopRequested()
{
    // Once set, stopped stays set here, even if the value pointed at returns to zero.
    if (stopRequest != nullptr && *stopRequest != 0)
        stopped = true;
    return stopped;
}

CUninstallEngine::~CUninstallEngine()
{
    UnloadScript();
    versions.clear();
}

int CUninstallEngine::SetStatusCallback(StatusCallback callback, void *context)
{
    // A null context is refused too, and a refused call leaves the earlier registration in place.
    if (callback == nullptr || context == nullptr)
        return 0;
    statusCallback = callback;
    callbackContext = context;
    return 1;
}

void CUninstallEngine::SetToolsFolder(const char *path)
{
    // The dispatcher joins each tool's name to it, and refuses a name that leaves it.
    operations.toolsFolder = path != nullptr ? path : "";
}

const char *CUninstallEngine::GetErrorText() const
{
    return errorText.c_str();
}

void CUninstallEngine::Report(int ok)
{
    if (statusCallback != nullptr)
        statusCallback(statusText.c_str(), ok, callbackContext);
}

void CUninstallEngine::UnloadScript()
{
    delete document;
    delete parser;
    // Cleared so that a second unload, such as the destructor's, deletes only null pointers.
    document = nullptr;
    parser = nullptr;
    scriptLoaded = 0;
}
