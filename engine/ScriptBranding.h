// The product a script names for the window: the optional <branding> element at the script's
// top, whose texts take the place of the tool's own in the dialog.
#pragma once

#include <string>
#include <vector>

class CUninstallEngine;

// One attribute of <branding>, with the most bytes the window has room for.
struct BrandingAttribute {
    const char *name;
    size_t longest;
    bool required;
};

extern const char kBrandingElement[];
const std::vector<BrandingAttribute> &BrandingAttributes();

// What the window shows in place of its own texts. An empty text keeps what the dialog would
// derive from the product: the caption "PRODUCT Uninstall Tool", the version line from the
// script's display names; the footer stays empty, since the tool's own copyright is no
// other vendor's.
struct ScriptBranding {
    bool present = false;
    std::string product;
    std::string title;
    std::string versions;
    std::string copyright;
};

// Reads <branding> of the loaded script. A text that is too long or holds a character the code
// page lacks is refused as a name would be: it counts as not written, and without a usable
// product the branding is not used at all.
ScriptBranding ReadBranding(CUninstallEngine &engine);

// The version line the dialog shows for a branded script: the display names of version_list.
std::string BrandedVersionLine(CUninstallEngine &engine, const ScriptBranding &branding);
