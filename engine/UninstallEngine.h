// The non-visual core: owns the loaded script and the operations object, and runs the removal
// phases for every version the script lists, reporting each phase through a callback.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "UninstallOperations.h"

class CXmlDocument;
class CXmlParser;
class CXmlElement;
struct SectionLayout;

struct VersionEntry {
    std::string displayName;
    std::string key;
};

// Where the installation folder of the version under way came from: the registry's value of
// app_path, the install_folder name below Program Files, or neither (the previous version's
// folder stays, if there was one).
enum InstallFolderOrigin { kFolderFromRegistry, kFolderBelowProgramFiles, kFolderNotFound };

// One status event: the phase text (valid during the call only), 1 for "Ok" or 0 for "Failed",
// and the context registered with the callback. The result is ignored.
typedef int (*StatusCallback)(const char *text, int ok, void *context);

class CUninstallEngine {
public:
    CUninstallEngine();
    ~CUninstallEngine();
    CUninstallEngine(const CUninstallEngine &) = delete;
    CUninstallEngine &operator=(const CUninstallEngine &) = delete;

    int SetStatusCallback(StatusCallback callback, void *context);
    void SetToolsFolder(const char *path);
    const char *GetErrorText() const;

    // The script and its queries.
    // With startLines, the line of each element's start tag is kept there in document order.
    int LoadScript(const char *path, std::vector<int> *startLines = nullptr);
    void UnloadScript();
    CXmlElement *FindTopElement(const char *name);
    CXmlElement *FindChildElement(const char *name, CXmlElement *parent);
    CXmlElement *FindSection(const char *path, const char *name);
    int GetAttribute(CXmlElement *element, const char *name, char *buffer, int size);
    int GetPathAttribute(const char *path, const char *childName, const char *attributeName,
                         char *buffer, int size);

    // Versions and the installation folder.
    int ReadVersionList();
    int FindAppPath();
    int FindInstallFolder();

    // The walker of one section in the current version's branch: 1 when the section was there
    // with an op code, whatever its items came to; 0 otherwise. Run calls it in table order.
    int RunSection(const SectionLayout &layout);

    // Every version, last-listed first: 1 when the phases ran, 0 on a script-level error.
    int Run();
    void DetectSystemType();

    CXmlDocument *document;
    CXmlParser *parser;
    int scriptLoaded;
    int restartNeeded;
    std::string errorText;
    // Where the parser stopped a failed load, and its own words; line 0 when it did not.
    struct ParseFailure {
        int line = 0;
        int column = 0;
        std::string message;
    } parseFailure;
    StatusCallback statusCallback;
    void *callbackContext;
    std::list<VersionEntry> versions;
    std::string systemType;
    CUninstallOperations operations;
    std::string versionKey;
    std::string registryAppPath;
    std::string statusText;
    std::string installFolder;
    std::string versionName;
    // The row being reported: its place among its version's rows (RunTexts.h); -1 outside one.
    int versionRow;
    // Set before the installation folder's row is reported; a failed row learns the script's
    // folder after its report.
    InstallFolderOrigin folderOrigin;
    CXmlElement *currentSection;
    // The other users whose items act as well (a run for every user); null for none. Not owned:
    // the caller keeps the profiles, and their hives, open for the whole run.
    const std::vector<UserProfile> *otherUsers;
    // Set once an item of a user's own (HKCU, a desktop or start menu keyword) was carried out.
    bool userScopedItemsMet;
    // Looked at between two items, never inside one: once it points at a nonzero value the run
    // goes no further and stopped is set. Null for a run nothing stops; set by another thread.
    const volatile LONG *stopRequest;
    bool stopped;

    // True, and stopped set, once the run was asked to stop.
    bool StopRequested();

private:
    void Report(int ok);
};
