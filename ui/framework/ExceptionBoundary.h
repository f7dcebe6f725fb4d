// The one boundary between the system's callbacks and our code: no exception may unwind into
// the system's frames, which know nothing of them. Every static window, dialog, hook and timer
// procedure runs its body through it.
#pragma once

#include <windows.h>

#include <exception>

// Traces what was swallowed: where, for which message, and the exception's own text if any.
void TraceSwallowedException(const char* where, UINT message, const char* what);

// The body's result, or fallback when the body throws; what it threw is traced.
template <typename Result, typename Body>
Result CallGuarded(const char* where, UINT message, Result fallback, Body body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        TraceSwallowedException(where, message, error.what());
    } catch (...) {
        TraceSwallowedException(where, message, nullptr);
    }
    return fallback;
}

// The same for bodies without a result, such as a timer procedure.
template <typename Body>
void CallGuardedVoid(const char* where, UINT message, Body body)
{
    CallGuarded(where, message, 0, [&body] {
        body();
        return 0;
    });
}
