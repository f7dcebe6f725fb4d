// The linter's order: the script's top, then each listed version, then what lies unread, each
// finding asked of the engine's own lookups so that the check reads the script as a run does.
#include "ScriptCheck.h"

#include <algorithm>

#include "CheckContext.h"
#include "ItemValueCheck.h"
#include "SharedParentCheck.h"
#include "RedirectionCheck.h"
#include "ScriptBranch.h"
#include "ScriptTopCheck.h"
#include "UninstallEngine.h"
#include "VersionCheck.h"
#include "XmlDocument.h"

using namespace scriptcheck;

const char *SeverityWord(FindingSeverity severity)
{
    switch (severity) {
    case kFindingWarning:
        return "warning";
    case kFindingNote:
        return "note";
    case kFindingError:
        break;
    }
    return "error";
}

std::vector<ScriptFinding> CheckLoadedScript(CUninstallEngine &engine, const CElementLines &lines,
                                             const std::string &toolsFolder)
{
    // Items are read by the run's own reader, which finds the tools in the engine's folder.
    engine.SetToolsFolder(toolsFolder.c_str());
    CheckContext context(engine, lines);
    CXmlDocument *document = engine.document;
    if (document == nullptr || document->Root() == nullptr) {
        context.Report(nullptr, "no script is loaded");
        return context.findings;
    }
    context.root = document->Root();
    context.information = engine.FindTopElement(kInformationElement);
    std::vector<CXmlElement *> entries;
    std::vector<std::string> keys = CheckVersionList(context, entries);
    if (context.information == nullptr)
        context.Report(context.root,
                       "no <uninstall_information> element: every removal phase "
                       "of every version reads " +
                           Failed());
    for (size_t index = 0; index < keys.size(); ++index)
        CheckVersion(context, keys[index], entries[index]);
    CheckUnlisted(context, keys);
    CheckRootChildren(context, keys);
    CheckBranding(context);
    NoteUnviewedSoftware(context);
    NoteIfEmptyForOlderTools(context);
    WarnOfSharedParents(context);
    std::stable_sort(
        context.findings.begin(), context.findings.end(),
        [](const ScriptFinding &a, const ScriptFinding &b) { return a.line < b.line; });
    return context.findings;
}
