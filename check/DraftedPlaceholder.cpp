// The drafted script's stand-ins for the product's name and folder.
#include "DraftedPlaceholder.h"

const char kDraftedNamePlaceholder[] =
    "PRODUCT NAME: fill in (the install added no Uninstall entry)";
// A name a folder may have, so that nothing but the stand-in itself is reported.
const char kDraftedFolderPlaceholder[] = "PRODUCT FOLDER - fill in";
