// The registry reader against a scratch key: rooms, types, values without their end, lists and
// the names of what a key holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegistryReader.h"
#include "TestSupport.h"

using testsupport::ScratchKey;
using testsupport::UniqueName;

namespace {

// Reads values and names back from a registry key filled with known bytes and compares both the
// data and the system's error codes. The fixture writes five values and two subkeys under a unique
// key of the current user, then opens that key for reading, and its tests read through this one
// handle. It is built anew for each test, so a value added by one is not seen by another. The last
// test works without it, on keys it opens itself.
class RegistryReading : public ::testing::Test {
protected:
    RegistryReading() : scratch_(HKEY_CURRENT_USER, "Software\\" + UniqueName("Reader"))
    {
        // The lengths are given because the text holds zero bytes, at which a plain literal would
        // be cut. Here 5 counts the four characters and the terminator.
        scratch_.SetValue("Text", REG_SZ, std::string("C:\\P\0", 5));
        scratch_.SetValue("Expandable", REG_EXPAND_SZ, std::string("%ProgramFiles%\\P\0", 17));
        // Three bytes and no terminator: the registry stores what it is given, so a reader cannot
        // count on finding a zero at the end.
        scratch_.SetValue("Unterminated", REG_SZ, std::string("abc", 3));
        scratch_.SetValue("Number", REG_DWORD, std::string("\x05\0\0\0", 4));
        scratch_.SetValue("List", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6));
        scratch_.MakeSubKey("First");
        scratch_.MakeSubKey("Second");
        // An ASSERT cannot be used in a constructor, because it returns from the function it
        // stands in.
        EXPECT_EQ(OpenRegistryKey(HKEY_CURRENT_USER, scratch_.SubKey().c_str(), KEY_READ, key_),
                  ERROR_SUCCESS);
    }

    ScratchKey scratch_;
    // Declared after the scratch key, so it is closed before that key's owner goes.
    COwnedKey key_;
};

TEST_F(RegistryReading, TextIsReadUpToItsEndWithinItsRoom)
{
    struct Case {
        const char *name;
        // The room is in bytes: "Text" takes 5, so a room of 3 gives ERROR_MORE_DATA. The number
        // is stored as 05 00 00 00 and read as text ends at its first zero, leaving one character.
        DWORD room;
        LONG result;
        DWORD type;
        std::string text;
    } const cases[] = {
        {"Text", 64, ERROR_SUCCESS, REG_SZ, "C:\\P"},
        {"Expandable", 64, ERROR_SUCCESS, REG_EXPAND_SZ, "%ProgramFiles%\\P"},
        {"Unterminated", 64, ERROR_SUCCESS, REG_SZ, "abc"},
        {"Number", 64, ERROR_SUCCESS, REG_DWORD, "\x05"},
        {"Text", 3, ERROR_MORE_DATA, 0, ""},
        {"Missing", 64, ERROR_FILE_NOT_FOUND, 0, ""},
    };
    for (const Case &c : cases) {
        DWORD type = 0;
        std::string text;
        EXPECT_EQ(ReadValueText(key_.Get(), c.name, c.room, type, text), c.result) << c.name;
        // After a failure just the code is checked; the type and text in such rows are fillers.
        if (c.result != ERROR_SUCCESS)
            continue;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::string text = "kept";
    // A value of another type is refused, and the caller's text must stay as it was.
    EXPECT_FALSE(ReadStringValue(key_.Get(), "Number", 64, text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(ReadStringValue(key_.Get(), "Expandable", 64, text));
    EXPECT_EQ(text, "%ProgramFiles%\\P");
}

TEST_F(RegistryReading, AWholeValueAndItsListKeepEveryString)
{
    std::string large(100000, 'x');
    scratch_.SetValue("Large", REG_BINARY, large);
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(ReadValueData(key_.Get(), "Large", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(data, large);

    ASSERT_EQ(ReadValueData(key_.Get(), "List", type, data), ERROR_SUCCESS);
    // Each zero byte ends one string, so the six bytes a00b00 give four strings. The empty ones
    // are kept, and the first double zero does not end the list.
    EXPECT_EQ(MultiStrings(data), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(ReadValueData(key_.Get(), "Missing", type, data), ERROR_FILE_NOT_FOUND);
    // The variable still held the list's bytes, so a failed read has to empty it.
    EXPECT_TRUE(data.empty());
}

TEST_F(RegistryReading, SubkeysAndValuesAreNamedUntilThereAreNoMore)
{
    std::vector<std::string> subKeys;
    std::string name;
    DWORD index = 0;
    for (; SubKeyNameAt(key_.Get(), index, name) == ERROR_SUCCESS; ++index)
        subKeys.push_back(name);
    // The loop leaves the index at 2, one past the last subkey.
    EXPECT_EQ(SubKeyNameAt(key_.Get(), index, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(subKeys, (std::vector<std::string>{"First", "Second"}));
    index = 0;
    while (ValueNameAt(key_.Get(), index, name) == ERROR_SUCCESS)
        ++index;
    // These are the five values set in the constructor; a value added there changes this number.
    EXPECT_EQ(index, 5u);
}

TEST(RegistryReader, AKeyThatDoesNotOpenLeavesNothingOwned)
{
    COwnedKey key;
    ASSERT_EQ(OpenRegistryKey(HKEY_CURRENT_USER, "Software", KEY_READ, key), ERROR_SUCCESS);
    EXPECT_TRUE(key.Valid());
    // The key is still open from the call above, so a failed open must also let go of the earlier
    // handle.
    EXPECT_EQ(OpenRegistryKey(HKEY_CURRENT_USER, ("Software\\" + UniqueName("Absent")).c_str(),
                              KEY_READ, key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.Valid());
}

}  // namespace
