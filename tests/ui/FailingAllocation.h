// Allocations made to fail on purpose: the test program that links FailingAllocation.cpp has a
// nothrow operator new of its own that fails the call chosen here.
#pragma once

namespace uitest {

// For the object's lifetime the nth nothrow allocation from now (1 for the next) fails on this
// and every other thread; the others go through.
class FailingAllocation {
public:
    explicit FailingAllocation(int nth);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    // Whether the chosen allocation was asked for and refused.
    bool Failed() const;
};

}
