// The reporting and reading the parts of the script check share.
#include "CheckContext.h"

#include "ElementLines.h"
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "ScriptQueries.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace scriptcheck {

// Collects what the script checks find and reads the script for them through the engine. Note and
// Warn are Report with a fixed severity, and Report looks up the element's line, with 0 where
// there is no element, and appends to findings in the order of the calls. Attribute and
// VersionElement pass their questions on to the engine.
void CheckContext::Report(const CXmlElement *element, const std::string &text,
                          FindingSeverity severity)
{
    findings.push_back({element != nullptr ? lines.LineOf(element) : 0, text, severity});
}

void CheckContext::Note(const CXmlElement *element, const std::string &text)
{
    Report(element, text, kFindingNote);
}

void CheckContext::Warn(const CXmlElement *element, const std::string &text)
{
    Report(element, text, kFindingWarning);
}

bool CheckContext::Attribute(const CXmlElement *element, const char *name, std::string &value)
{
    char buffer[ScriptBufferSize + 1];
    // The engine takes a non-const element, hence the cast. On false, value keeps what it held
    // before, so a caller that reuses a string must test the result.
    if (!engine.GetAttribute(const_cast<CXmlElement *>(element), name, buffer, sizeof buffer))
        return false;
    value = buffer;
    return true;
}

int CheckContext::PlatformId() const
{
    return engine.operations.platformId;
}

CXmlElement *CheckContext::VersionElement(const std::string &key) const
{
    if (information == nullptr)
        return nullptr;
    return engine.FindSection(kInformationElement, key.c_str());
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string Tag(const CXmlElement *element)
{
    return std::string("<") + element->Name() + ">";
}

std::string Failed()
{
    return RowStatusText(0);
}

}  // namespace scriptcheck
