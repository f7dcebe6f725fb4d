// Following the diagnostic log file from where it was last read.
#include "LogFollower.h"

#include "OwnedHandles.h"

namespace {

// Shared for reading and writing: the log appends to the file while it is followed.
HANDLE OpenShared(const std::string &path)
{
    // OPEN_EXISTING never creates the log, so a missing file only yields an invalid handle, which
    // the callers check.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

LONGLONG FileSize(HANDLE file)
{
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // 0xFFFFFFFF can also be the low half of a real size, so only the last error tells a failure
    // from such a file.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return 0;
    return (static_cast<LONGLONG>(high) << 32) | low;
}

// "hh:mm:ss.mmm [pid] message": the message starts after the first "] ".
std::string WithoutPrefix(const std::string &line)
{
    size_t end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
}

}  // namespace

// Without a file to open, the offset stays 0, and a log created later is read from its first byte.
CLogFollower::CLogFollower(const std::string &path) : path_(path), offset_(0)
{
    COwnedHandle file(OpenShared(path_));
    if (file.Valid())
        offset_ = FileSize(file.Get());
}

// Opens the file anew on each call; only offset_ and partial_ carry over between calls.
std::vector<std::string> CLogFollower::NewMessages()
{
    std::vector<std::string> messages;
    COwnedHandle file(OpenShared(path_));
    if (!file.Valid())
        return messages;
    LONG high = static_cast<LONG>(offset_ >> 32);
    if (SetFilePointer(file.Get(), static_cast<LONG>(offset_ & 0xFFFFFFFF), &high,
                       FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return messages;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0) {
        // Counts the bytes of an unfinished line too: they are kept in partial_ and must not be
        // read twice.
        offset_ += read;
        partial_.append(block, read);
    }
    size_t start = 0;
    for (size_t end = partial_.find('\n'); end != std::string::npos;
         end = partial_.find('\n', start)) {
        std::string line = partial_.substr(start, end - start);
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        messages.push_back(WithoutPrefix(line));
        start = end + 1;
    }
    // Keeps what follows the last line break: of "a\r\nb", "a" is returned and "b" waits for its
    // rest.
    partial_.erase(0, start);
    return messages;
}
