// The outermost catch: each kind of exception becomes its own traced line and the caller's
// failure code, and a body that returns passes its result through untouched and untraced.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FailureBoundary.h"
#include "TestSupport.h"

TEST(FailureBoundary, WhatEscapesBecomesATracedLineAndTheFailureCode)
{
    const struct {
        const char *kind;
        std::function<int()> body;
        int code;
        std::vector<std::string> lines;
    } kCases[] = {
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, 1603,
         {"The body failed: out of memory"}},
        {"std::exception", []() -> int { throw std::runtime_error("the disk is on fire"); }, 1603,
         {"The body failed: the disk is on fire"}},
        {"anything", []() -> int { throw 42; }, 1603,
         {"The body failed: an exception of unknown type"}},
        {"nothing", [] { return 3010; }, 3010, {}},
    };
    for (const auto &c : kCases) {
        testsupport::TraceCapture trace;
        EXPECT_EQ(c.code, CallGuarded("The body", 1603, c.body)) << c.kind;
        EXPECT_EQ(c.lines, trace.Lines()) << c.kind;
    }
}
