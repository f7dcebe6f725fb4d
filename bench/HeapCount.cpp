// The wrapped allocation functions behind HeapCount.h: each block is counted at its real size.
#include "HeapCount.h"

#include <malloc.h>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
}

namespace {

long long live = 0;
long long peak = 0;
long long allocations = 0;

void Added(void *block)
{
    if (block == nullptr)
        return;
    ++allocations;
    live += static_cast<long long>(_msize(block));
    if (live > peak)
        peak = live;
}

void Removed(void *block)
{
    if (block != nullptr)
        live -= static_cast<long long>(_msize(block));
}

}  // namespace

extern "C" {

void *__wrap_malloc(size_t size)
{
    void *block = __real_malloc(size);
    Added(block);
    return block;
}

void *__wrap_calloc(size_t count, size_t size)
{
    void *block = __real_calloc(count, size);
    Added(block);
    return block;
}

void *__wrap_realloc(void *block, size_t size)
{
    Removed(block);
    void *moved = __real_realloc(block, size);
    // A failed resize leaves the old block in place.
    Added(moved != nullptr || size == 0 ? moved : block);
    return moved;
}

void __wrap_free(void *block)
{
    Removed(block);
    __real_free(block);
}

}  // extern "C"

namespace heapcount {

void ResetPeak() { peak = live; }
long long LiveBytes() { return live; }
long long PeakBytes() { return peak; }
long long Allocations() { return allocations; }

}  // namespace heapcount
