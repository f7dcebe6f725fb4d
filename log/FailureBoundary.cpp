// Naming an exception that reached the outermost catch.
#include "FailureBoundary.h"

#include <exception>
#include <new>

#include "DebugTrace.h"

void TraceEscapedException(const char *where) noexcept
{
    // The handler's own exception is thrown again, to be told apart by its type.
    try {
        throw;
    } catch (const std::bad_alloc &) {
        DebugTrace("%s failed: out of memory", where);
    } catch (const std::exception &error) {
        DebugTrace("%s failed: %s", where, error.what());
    } catch (...) {
        DebugTrace("%s failed: an exception of unknown type", where);
    }
}
