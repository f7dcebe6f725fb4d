// Reading <branding> through the engine's own attribute reader, with its limits.
#include "ScriptBranding.h"

#include "ScriptQueries.h"
#include "ScriptText.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

const char kBrandingElement[] = "branding";

const std::vector<BrandingAttribute> &BrandingAttributes()
{
    // The caption and the status line hold one line each; the version line has two lines of
    // the description's width, the footer one short line.
    static const std::vector<BrandingAttribute> attributes = {
        {"product", 60, true},
        {"title", 80, false},
        {"versions", 200, false},
        {"copyright", 80, false},
    };
    return attributes;
}

namespace {

// The attribute's text when it fits the window and the code page; empty otherwise.
std::string Usable(CUninstallEngine &engine, CXmlElement *element, const BrandingAttribute &rule)
{
    char buffer[ScriptBufferSize + 1] = "";
    if (!engine.GetAttribute(element, rule.name, buffer, sizeof buffer))
        return std::string();
    std::string text;
    if (ScriptValueForSystem(buffer, engine.operations.platformId, text) != kValueFits ||
        text.size() > rule.longest)
        return std::string();
    return text;
}

}  // namespace

ScriptBranding ReadBranding(CUninstallEngine &engine)
{
    ScriptBranding branding;
    CXmlElement *element = engine.FindTopElement(kBrandingElement);
    if (element == nullptr)
        return branding;
    branding.product = Usable(engine, element, BrandingAttributes()[0]);
    if (branding.product.empty())
        return branding;
    branding.title = Usable(engine, element, BrandingAttributes()[1]);
    branding.versions = Usable(engine, element, BrandingAttributes()[2]);
    branding.copyright = Usable(engine, element, BrandingAttributes()[3]);
    branding.present = true;
    return branding;
}

std::string BrandedVersionLine(CUninstallEngine &engine, const ScriptBranding &branding)
{
    std::string line = branding.product + " Uninstall Tool. Supported versions:\r\n";
    if (!branding.versions.empty())
        return line + branding.versions;
    CXmlElement *list = engine.FindTopElement("version_list");
    std::string names;
    for (CXmlElement *entry = list != nullptr ? list->NextChild(nullptr) : nullptr;
         entry != nullptr; entry = list->NextChild(entry)) {
        if (entry->Contents() == nullptr)
            continue;
        std::string name = ScriptTextForDisplay(entry->Contents(), engine.operations.platformId);
        names += (names.empty() ? "" : ", ") + name;
    }
    return line + names;
}
