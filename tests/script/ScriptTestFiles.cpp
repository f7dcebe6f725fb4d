// Scratch files, fixture paths and tree dumps for the portable script tests.
#include "ScriptTestFiles.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

namespace scripttest {

namespace {

// The seed is fixed for the run and the counter moves with each call, so two calls in one process
// differ by the counter and two test programs running side by side differ by the seed.
std::string UniqueFileName()
{
    // Atomic, so tests that create files from several threads still draw different numbers.
    static std::atomic<unsigned> counter(0);
    static const unsigned long long seed =
        std::random_device()() ^
        static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    // The longest name is 38 characters (7 + 16 hex digits + 1 + 10 digits + 4), so nothing is cut
    // off.
    char name[80];
    snprintf(name, sizeof name, "script_%llx_%u.xml", seed, counter++);
    return name;
}

}  // namespace

TempFile::TempFile(const std::string &bytes)
{
    path_ = (std::filesystem::temp_directory_path() / UniqueFileName()).string();
    testsupport::WriteFile(path_, bytes);
}

TempFile::~TempFile()
{
    // The result is ignored, so a file that has already gone does not disturb the test.
    remove(path_.c_str());
}

// When no parser can be created, loaded_ stays 0 and Parser() gives null. A test can thus tell
// this case from a rejected text, where the parser exists and holds the error.
ParsedScript::ParsedScript(const std::string &text, int ignoreWhitespace)
    : parser_(CXmlParser::Create()), loaded_(0)
{
    if (parser_ == nullptr)
        return;
    // Must come before LoadFile, because the contents are built while the file is read.
    parser_->SetIgnoreWhitespace(ignoreWhitespace);
    // The file lives only until the constructor ends, so afterwards a test has just the parser and
    // its tree to work with.
    TempFile file(text);
    loaded_ = parser_->LoadFile(file.Path().c_str());
}

ParsedScript::~ParsedScript()
{
    // The document is reached through the parser, so it has to be deleted while the parser still
    // exists. Deleting a null document after a failed load does nothing.
    if (parser_ != nullptr)
        delete parser_->Document();
    delete parser_;
}

std::string FixturePath(const std::string &name)
{
    return std::string(SCRIPT_FIXTURE_DIR) + "/" + name;
}


namespace {

// The next element in document order below top, or null when the walk is done.
const CXmlElement *Following(const CXmlElement *element, const CXmlElement *top, int &depth)
{
    if (element->firstChild != nullptr) {
        depth++;
        return element->firstChild;
    }
    // Climbs until an ancestor has a next sibling. In <r><a><b/></a><c/></r> the walk goes from b
    // at depth 2 up to a at depth 1 and on to c, still at depth 1. Testing top first keeps the
    // walk from leaving the subtree through a sibling of top.
    while (element != top) {
        if (element->nextSibling != nullptr)
            return element->nextSibling;
        element = element->parent;
        depth--;
    }
    return nullptr;
}

}  // namespace

std::string DumpTree(const CXmlDocument *document)
{
    std::string dump;
    if (document == nullptr || document->root == nullptr)
        return dump;
    int depth = 0;
    for (const CXmlElement *element = document->root; element != nullptr;
         element = Following(element, document->root, depth)) {
        dump += std::to_string(depth) + " <" + element->Name() + ">";
        for (const CXmlAttribute *attribute = element->NextAttribute(nullptr);
             attribute != nullptr; attribute = element->NextAttribute(attribute))
            dump += std::string(" ") + attribute->Name() + "=[" + attribute->Value() + "]";
        // Missing contents print as null and empty contents as {}, so the dump keeps the two
        // apart.
        dump += element->Contents() != nullptr ? std::string(" {") + element->Contents() + "}"
                                               : std::string(" null");
        dump += " #" + std::to_string(element->ChildCount()) + "\n";
    }
    return dump;
}

std::string CheckLinks(const CXmlDocument *document)
{
    if (document == nullptr || document->root == nullptr)
        return "no tree";
    if (document->root->parent != nullptr)
        return "root has a parent";
    int depth = 0;
    for (const CXmlElement *element = document->root; element != nullptr;
         element = Following(element, document->root, depth)) {
        int count = 0;
        const CXmlElement *previous = nullptr;
        // The children's links are checked before Following steps down to them, so the walk later
        // climbs only through parent links that were found right.
        for (const CXmlElement *child = element->firstChild; child != nullptr;
             child = child->nextSibling) {
            if (child->parent != element)
                return std::string("wrong parent below ") + element->Name();
            if (child->previousSibling != previous)
                return std::string("wrong previous sibling below ") + element->Name();
            previous = child;
            count++;
        }
        // Without children previous is still null, so lastChild has to be null as well.
        if (element->lastChild != previous)
            return std::string("wrong last child of ") + element->Name();
        if (element->ChildCount() != count)
            return std::string("wrong child count of ") + element->Name();
    }
    return "";
}

}  // namespace scripttest
