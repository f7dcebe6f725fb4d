// Loading and unloading the configuration script, with the texts a failed load reports.
#include <cstdio>

#include "UninstallEngine.h"
#include "XmlError.h"
#include "XmlParser.h"

int CUninstallEngine::LoadScript(const char *path, std::vector<int> *startLines)
{
    // Whatever an earlier load left behind, including a parser of a failed one, goes first.
    UnloadScript();
    parseFailure = ParseFailure();

    parser = CXmlParser::Create();
    if (parser != nullptr) {
        parser->SetIgnoreWhitespace(1);
        parser->KeepStartLines(startLines);
        if (parser->LoadFile(path != nullptr ? path : "")) {
            document = parser->Document();
            if (document == nullptr)
                return 0;
            scriptLoaded = 1;
            return 1;
        }
    }

    int code = GetXmlErrorCode();
    char line[1200];
    snprintf(line, sizeof line, "Unable to load file (error #%d: %s)\n", code,
             GetXmlErrorText(code).c_str());
    errorText = line;
    if (code == XML_TREE_EXPAT_ERROR && parser != nullptr) {
        snprintf(line, sizeof line, "Expat error #%d (line %d, column %d): %s\n",
                 parser->ExpatErrorCode(), parser->ExpatLine(), parser->ExpatColumn(),
                 parser->ExpatErrorText());
        errorText += line;
        parseFailure.line = parser->ExpatLine();
        // Expat counts columns from 0; editors and compilers from 1.
        parseFailure.column = parser->ExpatColumn() + 1;
        parseFailure.message = parser->ExpatErrorText();
    }
    if (parser != nullptr)
        delete parser->Document();
    delete parser;
    parser = nullptr;
    return 0;
}
