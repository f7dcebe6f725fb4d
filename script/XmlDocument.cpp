// Freeing a parsed script.
#include "XmlDocument.h"

#include <cstdlib>

CXmlDocument::~CXmlDocument()
{
    FreeElementTree(root);
    free(version);
    free(encoding);
}
