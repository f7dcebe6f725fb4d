// The findings about where a version is installed: the registry value app_path asks for, the
// folder install_folder names below Program Files, and what else the element holds unread.
#include "InstallElementCheck.h"

#include "DraftedPlaceholder.h"

#include "AsciiCase.h"
#include "ItemValueCheck.h"
#include "NameSuggestion.h"
#include "ProtectedItemCheck.h"
#include "RedirectionCheck.h"
#include "ScriptBranch.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace scriptcheck {

namespace {

// A value of app_path or install_folder that a run treats as absent is reported; value
// becomes what the system would be given.
bool FolderValueFits(CheckContext &context, const CXmlElement *element, const char *attribute,
                     std::string &value, const char *consequence)
{
    std::string text;
    ScriptValueFit fit = ScriptValueForSystem(value.c_str(), context.PlatformId(), text);
    // On a refusal value stays as written and the caller must not check it further; on success the
    // later checks see the text the system would get.
    if (fit != kValueFits) {
        context.Report(element, Tag(element) + " counts as absent: its " + attribute + " " +
                                    ScriptValueFault(fit) + ", so " + consequence);
        return false;
    }
    value = text;
    return true;
}

void CheckAppPathAttributes(CheckContext &context, const CXmlElement *appPath)
{
    // These are the attributes CheckInstallContent reads. Names are compared without regard to
    // ASCII case, so "Key" is known, while "keys" is reported with whatever Suggestion offers for
    // it.
    const std::vector<std::string> known = {"key", "name", "view"};
    for (CXmlAttribute *attribute = appPath->NextAttribute(nullptr); attribute != nullptr;
         attribute = appPath->NextAttribute(attribute)) {
        bool isKnown = false;
        for (const std::string &name : known)
            isKnown = isKnown || EqualIgnoringAsciiCase(name.c_str(), attribute->Name());
        if (!isKnown)
            context.Report(appPath, "attribute " + std::string(attribute->Name()) +
                                        " of <app_path> is ignored" +
                                        Suggestion(attribute->Name(), known));
    }
}

}  // namespace

// Finds the version's element and leaves the rest to CheckInstallContent. The missing element is
// reported at entry, as there is nothing else to take a line from.
void CheckInstallElement(CheckContext &context, const std::string &key, const CXmlElement *entry)
{
    CXmlElement *install = context.engine.FindTopElement(key.c_str());
    if (install == nullptr) {
        context.Report(entry, "version " + key + " has no element <" + key +
                                  "> with <app_path> or <install_folder>: its installation "
                                  "folder is never found, and its app_path items act on the "
                                  "folder of the version run before it");
        return;
    }
    // The same pointer from both lookups means that one element holds the folder and the branches.
    // Without an uninstall_information element VersionElement gives null, and the comparison is
    // false.
    CheckInstallContent(context, key, install, install == context.VersionElement(key));
}

void CheckInstallContent(CheckContext &context, const std::string &key,
                         const CXmlElement *install, bool holdsBranches)
{
    const char *noFolder =
        "its installation folder is never found, and its app_path "
        "items act on the folder of the version run before it";
    CXmlElement *appPath = install->FindChild(kAppPathElement);
    CXmlElement *installFolder = install->FindChild(kInstallFolderElement);
    // One string serves each attribute in turn, so it is meaningful only right after a read that
    // succeeded.
    std::string value;
    if (appPath != nullptr) {
        const char *notAsked = "the registry is not asked";
        CheckAppPathAttributes(context, appPath);
        std::string view;
        // Whether a view is written at all is kept apart from its text, because
        // CountUnviewedSoftware needs to know that further down.
        bool viewed = context.Attribute(appPath, "view", view);
        if (viewed)
            CheckView(context, appPath, "<app_path>", view);
        if (!context.Attribute(appPath, "key", value)) {
            context.Report(appPath, std::string("<app_path> has no key attribute: ") + notAsked);
        } else if (FolderValueFits(context, appPath, "key", value, notAsked)) {
            // Reached only with a key that fits, and value is by now the form the system would be
            // given.
            CheckRegistryPath(context, appPath, "key", value);
            CountUnviewedSoftware(context, appPath, value, viewed);
        }
        // Checked whatever became of the key, so an author sees the faults of both attributes in
        // one run.
        if (!context.Attribute(appPath, "name", value))
            context.Report(appPath, std::string("<app_path> has no name attribute: ") + notAsked);
        else
            FolderValueFits(context, appPath, "name", value, notAsked);
    }
    if (installFolder != nullptr) {
        if (!context.Attribute(installFolder, "name", value))
            context.Report(installFolder, "<install_folder> has no name attribute: it is ignored");
        else if (value == kDraftedFolderPlaceholder)
            context.Warn(installFolder, "<install_folder> still has the drafted stand-in for "
                                        "the installation folder: write the product's folder "
                                        "below Program Files");
        else
            FolderValueFits(context, installFolder, "name", value, "it is ignored");
    }
    // Read afresh because FolderValueFits may have replaced value by the system's form, and after
    // a failed read it could still hold a value of app_path. InstallFolderFindings therefore
    // judges the name as written, also when the cases above have already reported it.
    if (installFolder != nullptr && context.Attribute(installFolder, "name", value))
        for (const std::string &finding : InstallFolderFindings(context.engine.operations, value))
            context.Report(installFolder, finding);
    // Either element is enough to look for a folder; only when both are missing does the
    // consequence in noFolder apply.
    if (appPath == nullptr && installFolder == nullptr)
        context.Report(install, "element <" + key +
                                    "> holds neither <app_path> nor "
                                    "<install_folder>: " +
                                    noFolder);
    // Where one element holds both the folder and the branches, its other children are
    // reported with the branches.
    if (holdsBranches)
        return;
    // Walks the direct children only. The names are compared exactly here, unlike those of the
    // attributes: a child written <App_Path> is reported as ignored, with both valid names offered
    // to Suggestion.
    for (CXmlElement *child = install->NextChild(nullptr); child != nullptr;
         child = install->NextChild(child)) {
        std::string name = child->Name();
        if (name == kAppPathElement || name == kInstallFolderElement)
            continue;
        context.Report(child, "element " + Tag(child) + " of <" + key +
                                  "> is ignored: only <app_path> and <install_folder> are read" +
                                  Suggestion(name, {kAppPathElement, kInstallFolderElement}));
    }
}

}  // namespace scriptcheck
