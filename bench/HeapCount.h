// Live and peak bytes of the C heap, counted by wrapping malloc, calloc, realloc and free at
// link time (-Wl,--wrap=...), which catches operator new and Expat as well.
#pragma once

#include <cstddef>

namespace heapcount {

// Starts a new peak from the bytes live now.
void ResetPeak();
long long LiveBytes();
long long PeakBytes();
// Blocks handed out (malloc, calloc, a realloc that moves or grows) since the program started.
long long Allocations();

}  // namespace heapcount
