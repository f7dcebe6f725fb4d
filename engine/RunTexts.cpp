// The texts of a run's rows and errors, spelt as users and their scripts have always seen them.
#include "RunTexts.h"

const char *RowStatusText(int ok)
{
    return ok ? "Ok" : "Failed";
}

const char kLoadedRowText[] = "Loaded configuration file";
const char kInstallPathRowText[] = "Look for the instalation path";
const char kSystemTypeRowText[] = "Checking the system type";
const char kUninstalledRowPrefix[] = "Uninstalled ";

const char kNoScriptText[] = "No configuration script was loaded...";
const char kNoVersionsText[] =
    "No versions are supported. Probably a faulty configuration script";
const char kVersionCountMismatchText[] =
    "Mismatched number of versions in the configuration script";

const char kLoadFailedText[] = "An error occured while loading the configuration script\n";
const char kRunFailedText[] = "An error occured while uninstalling the product \n";
