// The owners of handles: each handle closed exactly once, by its last owner, and the real
// kinds really given back to the system.
#include <gtest/gtest.h>

#include <vector>

#include "OwnedHandles.h"
#include "TestSupport.h"

namespace {

// A handle kind of the test's own, whose closes are recorded.
std::vector<int> closed;

// Plain integers play the part of a system handle here: 0 is the empty value and anything below it
// is invalid. Close checks nothing itself, so an owner that closed 0 or -1 would leave that number
// in the shared list and fail its case.
struct CountedTraits {
    typedef int Handle;
    static int None() { return 0; }
    static bool Valid(int handle) { return handle > 0; }
    static void Close(int handle) { closed.push_back(handle); }
};
typedef COwned<CountedTraits> COwnedCounted;

TEST(OwnedHandles, EveryHandleIsClosedOnceByItsLastOwner)
{
    const struct {
        const char *what;
        void (*steps)();
        std::vector<int> closes;
    } cases[] = {
        {"an owner going", [] { COwnedCounted one(1); }, {1}},
        {"nothing held", [] { COwnedCounted none; COwnedCounted invalid(-1); }, {}},
        {"moved on",
         [] {
             COwnedCounted first(1);
             {
                 COwnedCounted second(std::move(first));
                 EXPECT_FALSE(first.Valid());
             }
             closed.push_back(100);  // the second owner went before this point
         },
         {1, 100}},
        {"moved over another",
         [] {
             COwnedCounted first(1);
             COwnedCounted second(2);
             second = std::move(first);
             // The mark 100 splits the list in time. The 2 before it shows that the assignment
             // closed what its target held; the 1 after it shows that the moved handle lived until
             // the end of the scope, with the emptied first owner adding nothing.
             closed.push_back(100);
         },
         {2, 100, 1}},
        {"received anew",
         [] {
             COwnedCounted owner(1);
             *owner.Receive() = 2;
             // Receive has to close 1 before it hands out its slot, or writing 2 through the
             // pointer would lose the first handle.
             closed.push_back(100);
         },
         {1, 100, 2}},
        {"released", [] { COwnedCounted owner(1); EXPECT_EQ(1, owner.Release()); }, {}},
        {"closed early",
         [] {
             COwnedCounted owner(1);
             // Close must also empty the owner, or its destructor would record a second 1 after
             // the mark.
             owner.Close();
             closed.push_back(100);
         },
         {1, 100}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // The list is shared by all cases, so what an earlier one closed must go first.
        closed.clear();
        // The owners are locals of the steps, so their destructors have run before the lists are
        // compared.
        test.steps();
        EXPECT_EQ(test.closes, closed);
    }
}

bool EventOpen(HANDLE event)
{
    // With no waiting time an unsignalled event answers WAIT_TIMEOUT, which still means open; a
    // closed handle answers WAIT_FAILED.
    return WaitForSingleObject(event, 0) != WAIT_FAILED;
}

bool KeyOpen(HKEY key)
{
    DWORD subKeys = 0;
    // The count is not used: the query is there because it fails on a closed key.
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

TEST(OwnedHandles, AKernelHandleIsClosedWhenItsOwnerGoes)
{
    HANDLE raw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(EventOpen(raw));
    {
        COwnedHandle outer;
        {
            COwnedHandle inner(raw);
            outer = std::move(inner);
        }
        EXPECT_TRUE(EventOpen(raw)) << "closed by the owner it was moved from";
    }
    // Nothing opens a handle between the close and this look, as the system may give the same
    // number out again.
    EXPECT_FALSE(EventOpen(raw));
}

TEST(OwnedHandles, AKeyIsClosedWhenItsOwnerGoes)
{
    HKEY raw = nullptr;
    {
        COwnedKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Receive()));
        raw = key.Get();
        EXPECT_TRUE(KeyOpen(raw));
    }
    EXPECT_FALSE(KeyOpen(raw));
}

TEST(OwnedHandles, WhatAFailedOpenGivesIsNothingToClose)
{
    testsupport::ScratchFolder folder("owned");
    WIN32_FIND_DATAA entry;
    COwnedListing missing(FindFirstFileA((folder / "absent\\*").c_str(), &entry));
    EXPECT_FALSE(missing.Valid());
    COwnedListing present(FindFirstFileA((folder.Path() + "\\*").c_str(), &entry));
    EXPECT_TRUE(present.Valid());
    // System calls report failure with either value, CreateFileA with INVALID_HANDLE_VALUE and
    // CreateEventA with null, so this owner must take both as nothing held.
    EXPECT_FALSE(COwnedHandle(INVALID_HANDLE_VALUE).Valid());
    EXPECT_FALSE(COwnedHandle(nullptr).Valid());
    EXPECT_FALSE(COwnedListing(INVALID_HANDLE_VALUE).Valid());
    COwnedKey key;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\no such key here\\x", 0,
                                           KEY_READ, key.Receive()));
    EXPECT_FALSE(key.Valid());
}

}  // namespace
