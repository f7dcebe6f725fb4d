// Formats one message, sends it to the debugger and appends it to the log file when one is set.
#include "DebugTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef UNINSTALL_TRACE_ENABLED
#define UNINSTALL_TRACE_ENABLED 0
#endif
#ifndef UNINSTALL_TRACE_FILE
#define UNINSTALL_TRACE_FILE ""
#endif

int logEnabled = UNINSTALL_TRACE_ENABLED;
char logFilePath[260] = UNINSTALL_TRACE_FILE;

namespace {
const size_t kMessageBufferSize = 1024;
thread_local int silenced = 0;
}  // namespace

CTraceSilence::CTraceSilence()
{
    ++silenced;
}

CTraceSilence::~CTraceSilence()
{
    --silenced;
}

void DebugTraceV(const char *format, va_list args)
{
    if (logEnabled == 0 || silenced != 0)
        return;
    char *text = static_cast<char *>(malloc(kMessageBufferSize));
    if (text == nullptr)
        return;

    // _vsnprintf leaves no terminator when the text fills the buffer, so keep the last byte for it.
    int written = _vsnprintf(text, kMessageBufferSize - 1, format, args);
    text[kMessageBufferSize - 1] = '\0';
    size_t length = written < 0 ? kMessageBufferSize - 1 : static_cast<size_t>(written);
    if (length > kMessageBufferSize - 1)
        length = kMessageBufferSize - 1;
    text[length] = '\0';
    if ((length == 0 || text[length - 1] != '\n') && length + 1 <= kMessageBufferSize - 1) {
        text[length] = '\n';
        text[length + 1] = '\0';
    }

    OutputDebugStringA(text);

    if (logFilePath[0] != '\0') {
        FILE *file = fopen(logFilePath, "at+");
        if (file != nullptr) {
            // Local time of day from the system clock: the 64-bit time functions of the C
            // library are missing from the msvcrt.dll of Windows 98.
            SYSTEMTIME now;
            GetLocalTime(&now);
            char timeOfDay[16];
            _snprintf(timeOfDay, sizeof timeOfDay, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
            timeOfDay[sizeof timeOfDay - 1] = '\0';
            fprintf(file, "%.8s.%03d [%d] ", timeOfDay, static_cast<int>(now.wMilliseconds),
                    static_cast<int>(GetCurrentProcessId()));
            fputs(text, file);
            fflush(file);
            fclose(file);
        }
    }
    free(text);
}

void DebugTrace(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    DebugTraceV(format, args);
    va_end(args);
}
