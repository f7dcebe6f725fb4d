// What a drafted script carries where the snapshots could not tell: the display name when the
// install left no Uninstall entry to name the product by, the installation folder when nothing
// told it either. The draft writes them, and check warns until the author has replaced them.
#pragma once

extern const char kDraftedNamePlaceholder[];
extern const char kDraftedFolderPlaceholder[];
