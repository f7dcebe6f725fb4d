// Tracing what the exception boundary swallowed.
#include "ExceptionBoundary.h"

#include "DebugTrace.h"

void TraceSwallowedException(const char* where, UINT message, const char* what)
{
    // A null what comes from the catch-all branch of CallGuarded, where the thrown object offers
    // no text.
    DebugTrace("%s swallowed an exception at message %#x: %s", where,
               static_cast<unsigned>(message), what != nullptr ? what : "not a std::exception");
}
