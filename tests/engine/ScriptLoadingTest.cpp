// Loading the script through the engine: the error texts, hostile and large input, and that
// every tree a load builds is freed again by the next load, by unloading and by destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <regex>
#include <string>

#include "ScriptTestFiles.h"
#include "TestSupport.h"
#include "UninstallEngine.h"
#include "XmlParser.h"

// Every allocation through operator new is counted with its size, so a test can see that a
// load's tree (the parser, the document, its arena's blocks and the text buffer are all made
// with new) is freed again. The tree's own allocations ask without exceptions; a test can make
// the n-th of them fail.
namespace {
// Both counters are running balances over every thread, so tests compare a reading before with one
// after and never expect zero. Blocks that a C library takes straight from malloc are not seen
// here.
std::atomic<long> liveAllocations(0);
std::atomic<long long> liveBytes(0);
// Below zero the countdown is off. Set to 2, it lets two nothrow requests pass (2, then 1), fails
// the third at 0 and ends at -1, so each setting causes one failure at most.
std::atomic<long> nothrowAllocationsUntilFailure(-1);

// Each block carries its size in front, so that freeing it can take the size off again.
const size_t sizeHeader = 16;

// The caller gets the address 16 bytes past malloc's, so a block must come back through the
// operator delete below and never go straight to free. Sixteen keeps the alignment malloc gave,
// which a bare size_t in front would not do everywhere.
void *CountedBlock(size_t size)
{
    char *block = static_cast<char *>(malloc(sizeHeader + size));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    // Counted only once malloc has succeeded, so a refused request leaves both balances as they
    // were.
    liveAllocations++;
    liveBytes += static_cast<long long>(size);
    return block + sizeHeader;
}
}  // namespace

// These replacements hand out and take back malloc blocks on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size)
{
    // The standard library's default array forms call the single ones, so arrays are counted here
    // as well.
    void *block = CountedBlock(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Only this form looks at the countdown. Strings and containers use the throwing form, so the
// test's own allocations neither fail nor use up the count.
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    if (nothrowAllocationsUntilFailure >= 0 && nothrowAllocationsUntilFailure-- == 0)
        return nullptr;
    return CountedBlock(size);
}

void operator delete(void *block) noexcept
{
    // Deleting null is legal and has no header in front of it to read.
    if (block == nullptr)
        return;
    char *start = static_cast<char *>(block) - sizeHeader;
    liveAllocations--;
    // The size has to be read from the header before the block is freed.
    liveBytes -= static_cast<long long>(*reinterpret_cast<size_t *>(start));
    free(start);
}

// The compiler may choose the sized or the plain form. Both end in the same code, and the size
// comes from the header, not from the argument.
void operator delete(void *block, size_t) noexcept
{
    operator delete(block);
}
#pragma GCC diagnostic pop

using scripttest::DumpTree;
using scripttest::FixturePath;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

// The engine's own line, which comes before Expat's line in the error text. Tests strip it by its
// length and then match what is left.
const char *const expatFailure = "Unable to load file (error #4: Internal Expat parser error)\n";

// The engine after a failed load: nothing loaded, nothing left over.
void ExpectNothingLoaded(const CUninstallEngine &engine)
{
    EXPECT_EQ(0, engine.scriptLoaded);
    EXPECT_EQ(nullptr, engine.document);
    EXPECT_EQ(nullptr, engine.parser);
}

// The reference for a load in many blocks: the whole text goes to the parser in one call, so no
// tag or character is split between two calls. A failure comes back as a short text, so the
// comparison in the test fails legibly instead of crashing.
std::string DumpOfOneBlock(const std::string &text)
{
    CXmlParser *parser = CXmlParser::Create();
    if (parser == nullptr)
        return "no parser";
    std::string dump =
        parser->ParseBlock(text.data(), text.size(), 1) ? DumpTree(parser->Document()) : "rejected";
    // The document is reached through the parser but deleted separately, so it has to go first,
    // while the parser can still be asked for it.
    delete parser->Document();
    delete parser;
    return dump;
}

// Each version adds five elements and four attributes, and the two outer elements come on top: 300
// versions make 1,502 elements. Every name carries its number, so a query can pick out one
// version, such as version3 with a="21" and f3.dll.
std::string ManyVersions(int count)
{
    std::string text = "<config>\n <uninstall_information>\n";
    for (int i = 0; i < count; i++)
        text += "  <version" + std::to_string(i) + " a=\"" + std::to_string(i * 7) +
                "\">\n   <win_nt><special_files op_code=\"del_file\"><f name=\"f" +
                std::to_string(i) + ".dll\" path=\"app_path\"/></special_files></win_nt>\n"
                "   <t>  text " + std::to_string(i) + " </t>\n  </version" + std::to_string(i) +
                ">\n";
    return text + " </uninstall_information>\n</config>\n";
}

}  // namespace

TEST(ScriptLoading, MissingFileIsAnInputOutputError)
{
    CUninstallEngine engine;
    // The whole text is compared, so this also shows that no Expat line follows when the file
    // could not be read.
    EXPECT_EQ(0, engine.LoadScript(FixturePath("no-such-config.xml").c_str()));
    EXPECT_STREQ("Unable to load file (error #2: Input/Output error)\n", engine.GetErrorText());
    ExpectNothingLoaded(engine);
}

TEST(ScriptLoading, ExpatFailuresNameExpatsCodeLineColumnAndText)
{
    ScratchFolder folder("script_load");
    WriteFile(folder / "empty.xml", "");
    const struct {
        std::string path;
        const char *expatLine;
    } cases[] = {
        {folder / "empty.xml", "Expat error #3 (line 1, column 0): no element found\n"},
        {FixturePath("script-syntax-error.xml"),
         "Expat error #7 (line 5, column 4): mismatched tag\n"},
    };
    // A new engine for each case, so that no error text is left from the case before.
    for (const auto &c : cases) {
        CUninstallEngine engine;
        EXPECT_EQ(0, engine.LoadScript(c.path.c_str())) << c.path;
        EXPECT_EQ(std::string(expatFailure) + c.expatLine, engine.GetErrorText()) << c.path;
        ExpectNothingLoaded(engine);
    }
}

TEST(ScriptLoading, RandomBytesFailWithTheExpatLine)
{
    ScratchFolder folder("script_random");
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // fails again with the same bytes.
    std::mt19937 random(7331u);
    const std::regex expatLine("Expat error #[0-9]+ \\(line [0-9]+, column [0-9]+\\): [^\n]+\n");
    for (int round = 0; round < 20; round++) {
        // Between 1 and 20,000 bytes, never none: the empty file has its own expected line in the
        // test above.
        std::string bytes(1 + random() % 20000, '\0');
        for (char &c : bytes)
            c = static_cast<char>(random() & 0xff);
        std::string path = folder / ("random" + std::to_string(round) + ".xml");
        WriteFile(path, bytes);
        CUninstallEngine engine;
        EXPECT_EQ(0, engine.LoadScript(path.c_str())) << round;
        std::string text = engine.GetErrorText();
        // This stops the test on a mismatch, because the next check cuts the prefix off by length
        // and relies on its being there.
        ASSERT_EQ(0u, text.find(expatFailure)) << text;
        EXPECT_TRUE(std::regex_match(text.substr(strlen(expatFailure)), expatLine)) << text;
        ExpectNothingLoaded(engine);
    }
}

TEST(ScriptLoading, Utf16ScriptWithByteOrderMarkLoads)
{
    CUninstallEngine engine;
    ASSERT_EQ(1, engine.LoadScript(FixturePath("script-utf16le.xml").c_str()))
        << engine.GetErrorText();
    CXmlElement *version = engine.FindChildElement("version8", engine.FindTopElement("version_list"));
    ASSERT_NE(nullptr, version);
    // Contents are UTF-8 whatever the file's encoding. The literal is split because the "b" of
    // "ber" would otherwise be read as another hex digit of the escape.
    EXPECT_STREQ("Produkt \xc3\xbc" "ber 8", version->Contents());
}

TEST(ScriptLoading, TwentyMegabytesAcrossManyBlocksGiveTheTreeOfOneRead)
{
    ScratchFolder folder("script_large");
    // A version with a six-digit number takes about 183 bytes, so this count gives some 21 million
    // bytes. A shorter ManyVersions text needs a higher count to pass the size check below.
    const int versions = 115000;
    std::string text = ManyVersions(versions);
    ASSERT_GT(text.size(), 20u * 1000 * 1000);
    std::string path = folder / "large.xml";
    WriteFile(path, text);
    CUninstallEngine engine;
    ASSERT_EQ(1, engine.LoadScript(path.c_str())) << engine.GetErrorText();
    std::string dump = DumpTree(engine.document);
    EXPECT_EQ(DumpOfOneBlock(text), dump);
    EXPECT_EQ(versions, engine.FindTopElement("uninstall_information")->ChildCount());
    char value[64] = "";
    // The last version, numbered one below the count, shows that the end of the file was read too.
    EXPECT_EQ(1, engine.GetPathAttribute("uninstall_information\\version114999\\win_nt",
                                         "special_files", "op_code", value, sizeof value));
    EXPECT_STREQ("del_file", value);
}

TEST(ScriptLoading, LongAttributeAndLongPathAreCutTo1023Bytes)
{
    ScratchFolder folder("script_long");
    std::string value(2000, 'v');
    // Index 1022 is the last byte that survives the cut to 1023, so a cut one byte too early loses
    // the L and fails the comparison.
    value[1022] = 'L';
    const std::string name(1023 - 4, 'n');  // "top\" and this name fill the path buffer
    WriteFile(folder / "long.xml",
              "<config><top><" + name + "><sec op_code='" + value + "'/></" + name +
                  "></top></config>");
    CUninstallEngine engine;
    ASSERT_EQ(1, engine.LoadScript((folder / "long.xml").c_str())) << engine.GetErrorText();

    // The first 1,023 bytes are exactly "top\" and the name. What follows must be dropped: if it
    // were kept, the search would look for an element that does not exist and find no section.
    std::string path = "top\\" + name + "\\beyond";
    path += std::string(2000 - path.size(), 'b');
    CXmlElement *section = engine.FindSection(path.c_str(), "sec");
    ASSERT_NE(nullptr, section);

    char buffer[1024];
    // The attribute is written op_code in the file, so this also shows that names match in any
    // case.
    ASSERT_EQ(1, engine.GetAttribute(section, "OP_CODE", buffer, sizeof buffer));
    EXPECT_EQ(value.substr(0, 1023), buffer);
    // This buffer could hold all 2,000 bytes, yet 1,023 come back: the limit is the engine's and
    // not just the size the caller passes.
    char large[4096];
    ASSERT_EQ(1, engine.GetPathAttribute(path.c_str(), "sec", "op_code", large, sizeof large));
    EXPECT_EQ(value.substr(0, 1023), large);
}

TEST(ScriptLoading, DeepNestingLoadsAndFrees)
{
    ScratchFolder folder("script_deep");
    // Deep enough that code recursing once per level, in building or in freeing the tree, would
    // risk running out of stack.
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; i++)
        text += "<e>";
    for (int i = 0; i < depth; i++)
        text += "</e>";
    WriteFile(folder / "deep.xml", text);
    // Taken after the text and the file are made, so what they still hold counts on both sides of
    // the comparison.
    long before = liveAllocations;
    long long bytesBefore = liveBytes;
    {
        CUninstallEngine engine;
        ASSERT_EQ(1, engine.LoadScript((folder / "deep.xml").c_str())) << engine.GetErrorText();
        // Shows that the counters really see the tree; without this the equal balances at the end
        // would prove nothing.
        EXPECT_GT(liveBytes - bytesBefore,
                  static_cast<long long>(depth) * static_cast<long long>(sizeof(CXmlElement)));
        int levels = 0;
        // Each element has a single child, so following firstChild from the root meets every level
        // once, and a loop needs no stack of its own.
        for (const CXmlElement *e = engine.document->Root(); e != nullptr; e = e->firstChild)
            levels++;
        EXPECT_EQ(depth, levels);
        // Unloaded by hand, so the destructor then runs on an engine that holds no script.
        engine.UnloadScript();
        EXPECT_EQ(nullptr, engine.document);
        EXPECT_EQ(0, engine.scriptLoaded);
    }
    EXPECT_EQ(before, liveAllocations);
    EXPECT_EQ(bytesBefore, liveBytes);
}

TEST(ScriptLoading, EntityExpansionIsRefusedWithTheExpatLine)
{
    CUninstallEngine engine;
    EXPECT_EQ(0, engine.LoadScript(FixturePath("script-billion-laughs.xml").c_str()));
    std::string text = engine.GetErrorText();
    ASSERT_EQ(0u, text.find(expatFailure)) << text;
    // The position is matched as digits only, since where the limit strikes is Expat's affair.
    EXPECT_TRUE(std::regex_match(
        text.substr(strlen(expatFailure)),
        std::regex("Expat error #43 \\(line [0-9]+, column [0-9]+\\): limit on input "
                   "amplification factor \\(from DTD and entities\\) breached\n")))
        << text;
    ExpectNothingLoaded(engine);
}

TEST(ScriptLoading, EachLoadFreesTheTreeBefore)
{
    ScratchFolder folder("script_twice");
    WriteFile(folder / "first.xml", ManyVersions(300));
    WriteFile(folder / "second.xml", "<other><only/></other>");
    CUninstallEngine engine;
    // The first load sets up what stays for the whole run (the per-thread error slot, say).
    ASSERT_EQ(1, engine.LoadScript((folder / "first.xml").c_str()));
    engine.UnloadScript();

    // The balance of an engine without a script, read after the warm-up load so that lasting
    // allocations are already in it.
    long long empty = liveBytes;
    ASSERT_EQ(1, engine.LoadScript((folder / "first.xml").c_str()));
    long long oneTree = liveBytes;
    long oneTreeBlocks = liveAllocations;
    // Loaded again without unloading. Had the first tree stayed, bytes and blocks would both lie
    // well above the values just noted.
    ASSERT_EQ(1, engine.LoadScript((folder / "first.xml").c_str()));
    // 1,502 elements and 900 attributes, held once.
    EXPECT_GT(oneTree - empty, 1502 * static_cast<long long>(sizeof(CXmlElement)));
    EXPECT_EQ(oneTree, liveBytes);
    EXPECT_EQ(oneTreeBlocks, liveAllocations);

    ASSERT_EQ(1, engine.LoadScript((folder / "second.xml").c_str()));
    EXPECT_EQ(nullptr, engine.FindTopElement("uninstall_information"));
    EXPECT_NE(nullptr, engine.FindTopElement("only"));
    EXPECT_EQ(1, engine.scriptLoaded);

    // A failed load also drops the script loaded before it.
    EXPECT_EQ(0, engine.LoadScript((folder / "missing.xml").c_str()));
    ExpectNothingLoaded(engine);
    EXPECT_EQ(nullptr, engine.FindTopElement("only"));
    // Copied before the balances are read, because the copy may allocate. Taken later, it would
    // look like a leak.
    std::string keptError = engine.errorText;
    long failed = liveAllocations;
    long long failedBytes = liveBytes;
    // With nothing loaded, unloading must change neither the balances nor the error text, which a
    // caller may still want to show.
    engine.UnloadScript();
    EXPECT_EQ(failed, liveAllocations);
    EXPECT_EQ(failedBytes, liveBytes);
    EXPECT_EQ(keptError, engine.errorText);
}

TEST(ScriptLoading, DestroyingTheEngineFreesItsScript)
{
    ScratchFolder folder("script_destroy");
    WriteFile(folder / "script.xml", ManyVersions(300));
    long before = liveAllocations;
    long long bytesBefore = liveBytes;
    {
        CUninstallEngine engine;
        ASSERT_EQ(1, engine.LoadScript((folder / "script.xml").c_str()));
        // No UnloadScript here: the script is still loaded at the closing brace, so the destructor
        // alone has to free it.
        EXPECT_GT(liveBytes - bytesBefore, 1502 * static_cast<long long>(sizeof(CXmlElement)));
    }
    EXPECT_EQ(before, liveAllocations);
    EXPECT_EQ(bytesBefore, liveBytes);
}

TEST(ScriptLoading, EveryFailedAllocationIsOutOfMemoryAndLeavesNothing)
{
    ScratchFolder folder("script_memory");
    WriteFile(folder / "small.xml",
              "<?xml version='1.0' encoding='UTF-8'?><config><list a='1' b='2'>text<v/></list>"
              "<other c='3'/></config>");
    WriteFile(folder / "blocks.xml", ManyVersions(1500));
    const struct {
        const char *name;
        const char *path;     // a section found once the load succeeds
        const char *section;
        int fewestBlocks;     // arena blocks the tree needs
    } cases[] = {
        {"small.xml", "config\\list", "v", 1},
        {"blocks.xml", "uninstall_information\\version1499\\win_nt", "special_files", 3},
    };
    for (const auto &c : cases) {
        std::string path = folder / c.name;
        CUninstallEngine engine;
        engine.errorText.reserve(256);  // the error text is kept on purpose: leave it out
        int failures = 0;
        int blocks = -1;
        // Round n lets n requests through and fails the next, until a load needs no more than it
        // is allowed. If none succeeds within 100 rounds, blocks stays -1 and the check after the
        // loop fails.
        for (long allowed = 0; allowed < 100; allowed++) {
            long before = liveAllocations;
            long long bytesBefore = liveBytes;
            nothrowAllocationsUntilFailure = allowed;
            int loaded = engine.LoadScript(path.c_str());
            // Switched off at once, since a successful load can leave a count behind that would
            // fail some later allocation.
            nothrowAllocationsUntilFailure = -1;
            if (loaded) {
                EXPECT_NE(nullptr, engine.FindSection(c.path, c.section)) << c.name;
                // Read before unloading, which takes the document and its arena away.
                blocks = engine.document->arena.BlockCount();
                engine.UnloadScript();
                EXPECT_EQ(before, liveAllocations) << c.name;
                EXPECT_EQ(bytesBefore, liveBytes) << c.name;
                break;
            }
            failures++;
            EXPECT_STREQ("Unable to load file (error #1: Out of memory)\n", engine.GetErrorText())
                << c.name << " " << allowed;
            ExpectNothingLoaded(engine);
            EXPECT_EQ(before, liveAllocations) << c.name << " " << allowed;
            EXPECT_EQ(bytesBefore, liveBytes) << c.name << " " << allowed;
        }
        // The parser, the document, the text buffer and each block of the arena: each one
        // failed once, wherever in the text it was asked for.
        EXPECT_GE(blocks, c.fewestBlocks) << c.name;
        // A tree of three blocks needs six requests: rounds 0 to 5 fail and round 6 loads. A new
        // nothrow allocation in the load path changes the 3.
        EXPECT_EQ(3 + blocks, failures) << c.name;
    }
}

TEST(ScriptLoading, QueriesReadTheLoadedScript)
{
    CUninstallEngine engine;
    // A query before any load answers null instead of needing a script.
    EXPECT_EQ(nullptr, engine.FindTopElement("version_list"));
    ASSERT_EQ(1, engine.LoadScript(FixturePath("script-queries.xml").c_str()))
        << engine.GetErrorText();
    // The search covers the root itself as well as the elements directly below it.
    EXPECT_EQ(engine.document->Root(), engine.FindTopElement("config"));
    CXmlElement *list = engine.FindTopElement("version_list");
    ASSERT_NE(nullptr, list);
    CXmlElement *version = engine.FindChildElement("version8", list);
    ASSERT_NE(nullptr, version);
    EXPECT_STREQ("Product 8", version->Contents());
    // Contents can be null and not just empty, so callers have to check before using it as a
    // string.
    EXPECT_EQ(nullptr, list->Contents());

    char buffer[1024] = "";
    EXPECT_EQ(1, engine.GetPathAttribute("version8", "app_path", "key", buffer, sizeof buffer));
    EXPECT_STREQ("HKLM\\Software\\Corvantis\\8", buffer);
    CXmlElement *files =
        engine.FindSection("uninstall_information\\\\version8\\win_nt", "special_files");
    ASSERT_NE(nullptr, files);
    EXPECT_EQ(1, engine.GetAttribute(files, "op_code", buffer, sizeof buffer));
    EXPECT_STREQ("del_file", buffer);
    EXPECT_EQ(0, engine.GetAttribute(files, "name", buffer, sizeof buffer));
    // A missing attribute leaves the buffer alone: it still holds the value of the query before,
    // so only the return value tells.
    EXPECT_STREQ("del_file", buffer);
}
