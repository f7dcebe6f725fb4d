// Restart-time removal on the 9x family: one "NUL=" entry added to wininit.ini in place.
#include "WininitFile.h"

#include <cstring>
#include <new>
#include <string>

#include "OwnedHandles.h"
#include "RestartQueueFormat.h"

namespace {

const char kSectionHeader[] = "[rename]\r\n";
const DWORD kSectionHeaderLength = sizeof kSectionHeader - 1;
const char kLineBreak[] = "\r\n";
const DWORD kLineBreakLength = sizeof kLineBreak - 1;
const DWORD kPathRoom = MAX_PATH;

// Owns one mapped view.
class CMappedView {
public:
    explicit CMappedView(void *view) : view_(static_cast<char *>(view)) {}
    ~CMappedView() { Close(); }
    CMappedView(const CMappedView &) = delete;
    CMappedView &operator=(const CMappedView &) = delete;
    char *Get() const { return view_; }
    void Close()
    {
        if (view_ != nullptr)
            UnmapViewOfFile(view_);
        view_ = nullptr;
    }

private:
    char *view_;
};

// The last error of a failed call, never 0: a caller reads 0 as success.
DWORD FailureReason(DWORD fallback)
{
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

std::string ShortFormOrAsGiven(const char *path)
{
    char shortPath[kPathRoom];
    DWORD length = GetShortPathNameA(path, shortPath, kPathRoom);
    if (length > 0 && length < kPathRoom)
        return std::string(shortPath, length);
    return path;
}

// The bytes that end an unterminated last line, so nothing is glued onto it.
const char *MissingLineBreak(const char *content, DWORD size)
{
    if (size == 0 || content[size - 1] == '\n')
        return "";
    return content[size - 1] == '\r' ? "\n" : kLineBreak;
}

// Edits the mapped file: `size` old bytes, room for the entry and a header behind them.
// Returns where the content ends before the entry is counted.
DWORD PlaceEntry(char *content, DWORD size, const std::string &entry)
{
    const DWORD entryLength = static_cast<DWORD>(entry.size());
    // The old content reads as one text from here on.
    content[size] = '\0';
    DWORD entryAt;
    DWORD contentEnd;
    const char *section = strstr(content, "[rename]");
    if (section == nullptr) {
        const char *lineBreak = MissingLineBreak(content, size);
        DWORD at = size;
        DWORD lineBreakLength = static_cast<DWORD>(strlen(lineBreak));
        memcpy(content + at, lineBreak, lineBreakLength);
        at += lineBreakLength;
        memcpy(content + at, kSectionHeader, kSectionHeaderLength);
        entryAt = contentEnd = at + kSectionHeaderLength;
    } else {
        const char *nextSection = strchr(section + 1, '[');
        if (nextSection != nullptr) {
            entryAt = static_cast<DWORD>(nextSection - content);
            memmove(content + entryAt + entryLength, content + entryAt, size - entryAt);
            contentEnd = size;
        } else {
            const char *lineBreak = MissingLineBreak(content, size);
            DWORD lineBreakLength = static_cast<DWORD>(strlen(lineBreak));
            memcpy(content + size, lineBreak, lineBreakLength);
            entryAt = contentEnd = size + lineBreakLength;
        }
    }
    memcpy(content + entryAt, entry.data(), entryLength);
    return contentEnd;
}

// Sets the file's end; the high part keeps sizes beyond 2 GB from reading as negative.
void CutAt(HANDLE file, DWORD size)
{
    LONG high = 0;
    SetFilePointer(file, static_cast<LONG>(size), &high, FILE_BEGIN);
    SetEndOfFile(file);
}

DWORD AddEntry(const std::string &fileName, const std::string &entry)
{
    COwnedHandle file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return FailureReason(ERROR_OPEN_FAILED);

    SetLastError(ERROR_SUCCESS);
    DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return GetLastError();
    // Sized once for the worst case: a line break for an unterminated last line, the
    // header, the entry; what is not used is cut off again at the end.
    const DWORD spare = kLineBreakLength + kSectionHeaderLength;
    const DWORD entryLength = static_cast<DWORD>(entry.size());
    if (size > MAXDWORD - spare - entryLength)
        return ERROR_NOT_ENOUGH_MEMORY;
    const DWORD mappedSize = size + entryLength + spare;

    COwnedHandle mapping(
        CreateFileMappingA(file.Get(), nullptr, PAGE_READWRITE, 0, mappedSize, nullptr));
    if (!mapping.Valid())
        return FailureReason(ERROR_OPEN_FAILED);
    CMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 0));
    if (view.Get() == nullptr) {
        DWORD error = FailureReason(ERROR_NOT_ENOUGH_MEMORY);
        // The mapping has already grown the file by zero bytes: a failed edit leaves the
        // file as it was.
        mapping.Close();
        CutAt(file.Get(), size);
        return error;
    }

    DWORD contentEnd = PlaceEntry(view.Get(), size, entry);
    view.Close();
    mapping.Close();
    CutAt(file.Get(), contentEnd + entryLength);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD EditWininitAddDelete(const char *path)
{
    std::string entry;
    std::string fileName;
    try {
        entry = "NUL=" + ShortFormOrAsGiven(path) + kLineBreak;
        DWORD error = ERROR_SUCCESS;
        if (!WininitPath(fileName, error))
            return error;
    } catch (const std::bad_alloc &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return AddEntry(fileName, entry);
}
