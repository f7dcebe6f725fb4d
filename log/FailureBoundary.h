// The outermost catch of a thread or a program: whatever escapes its body becomes one line of
// the log and the failure code the caller names, instead of an end of the process that leaves
// no word of why.
#pragma once

// Traces "<where> failed: <what>" for the exception being handled: "out of memory" for
// std::bad_alloc, what() of any other std::exception, "an exception of unknown type" else.
// Call it only from inside a catch block.
void TraceEscapedException(const char *where) noexcept;

// body() as it returns, or failureCode once something escapes it, traced as above.
template <typename Body>
int CallGuarded(const char *where, int failureCode, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        TraceEscapedException(where);
        return failureCode;
    }
}
