// The restart queue is carried out by the native system, which sees none of the aliases of a
// 32-bit process under WOW64: each path is queued under the name the native system gives it.
#include "RestartQueuePath.h"

#include <cstring>

#include "AsciiCase.h"
#include "Wow64.h"

std::string RestartQueuePath(const std::string &path, bool &redirectionOff)
{
    redirectionOff = false;
    if (!RunsUnderWow64())
        return path;
    std::string lower = AsciiLowered(path) + "\\";
    size_t alias = lower.find("\\sysnative\\");
    if (alias == std::string::npos)
        return path;
    redirectionOff = true;
    std::string queued = path;
    queued.replace(alias + 1, strlen("sysnative"), "System32");
    return queued;
}
