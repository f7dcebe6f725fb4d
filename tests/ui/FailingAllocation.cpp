// The replaced nothrow operator new behind FailingAllocation.
#include "FailingAllocation.h"

#include <atomic>
#include <new>

namespace {
// Allocations still to go before the one that fails; 0 when none is to fail.
std::atomic<int> countdown{0};
std::atomic<bool> refused{false};
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    int left = countdown.load();
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        refused = true;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace uitest {

FailingAllocation::FailingAllocation(int nth)
{
    refused = false;
    countdown = nth;
}

FailingAllocation::~FailingAllocation()
{
    countdown = 0;
}

bool FailingAllocation::Failed() const
{
    return refused;
}

}
