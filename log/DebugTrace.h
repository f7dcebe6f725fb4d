// The diagnostic log: printf-style messages to the debugger channel and, optionally, a file.
#pragma once

#include <cstdarg>

// Process-wide settings. The delivered build leaves both as compiled (off, no file); the console
// companion sets them for its --log option, and the tests set them to read the log back.
extern int logEnabled;
extern char logFilePath[260];

void DebugTrace(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void DebugTraceV(const char *format, va_list args);

// Keeps the calling thread's messages out of the log while it lives, for look-ups that are a
// means to an end rather than something the log should show.
class CTraceSilence {
public:
    CTraceSilence();
    ~CTraceSilence();
    CTraceSilence(const CTraceSilence &) = delete;
    CTraceSilence &operator=(const CTraceSilence &) = delete;
};
