// The UTF-8 decoder and the conversion to a code page without best-fit look-alikes.
#include "AnsiText.h"

#include <vector>

namespace {

// An empty text counts as ASCII, so Utf8ToAnsi returns it empty without converting anything.
bool IsAscii(const char *text, size_t length)
{
    for (size_t at = 0; at < length; ++at)
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            return false;
    return true;
}

// The way back for WideToCodePage's round trip. Failure gives an empty string, which cannot equal
// the non-empty text it is compared with, so it reads as a mismatch.
std::wstring FromCodePage(const std::string &text, UINT codePage)
{
    int length = static_cast<int>(text.size());
    int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::vector<wchar_t> wide(static_cast<size_t>(size));
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
    return std::wstring(wide.data(), wide.size());
}

// The conversion itself: false when it failed, with the system's error kept.
bool Convert(const std::wstring &wide, UINT codePage, DWORD flags, std::string &text,
             BOOL &usedDefault)
{
    // UTF-8 takes neither flags nor the used-default question.
    BOOL *askDefault = codePage == CP_UTF8 ? nullptr : &usedDefault;
    usedDefault = FALSE;
    int length = static_cast<int>(wide.size());
    int size = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr,
                                   askDefault);
    if (size <= 0)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    // Cleared again so that the answer comes from the call that writes the bytes, not from the
    // sizing call.
    usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, flags, wide.data(), length, bytes.data(), size, nullptr,
                            askDefault) != size)
        return false;
    text.assign(bytes.data(), bytes.size());
    return true;
}

}  // namespace

// On false, wide still holds what was decoded before the bad sequence, so callers must go by the
// result.
bool DecodeUtf8(const std::string &utf8, std::wstring &wide)
{
    wide.clear();
    size_t size = utf8.size();
    for (size_t at = 0; at < size;) {
        unsigned lead = static_cast<unsigned char>(utf8[at]);
        unsigned long code;
        size_t following;
        unsigned long smallest;
        if (lead < 0x80) {
            code = lead;
            following = 0;
            smallest = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte gives the high bits and each following byte six more: C3 A9 starts as
            // 3, then (3 << 6) | 0x29 is 0xE9.
            code = lead & 0x1F;
            following = 1;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            following = 2;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            following = 3;
            smallest = 0x10000;
        } else {
            return false;
        }
        // at is below size here, so the subtraction cannot wrap, and a cut sequence is refused
        // before anything past the end is read.
        if (size - at - 1 < following)
            return false;
        for (size_t index = 1; index <= following; ++index) {
            unsigned next = static_cast<unsigned char>(utf8[at + index]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // smallest catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
        // reach.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // UTF-16 needs a surrogate pair here: 0x1F600 less 0x10000 is 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (code >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
        at += following + 1;
    }
    return true;
}

bool WideToCodePage(const std::wstring &wide, UINT codePage, int platformId, std::string &text)
{
    text.clear();
    if (wide.empty())
        return true;
    // Resolved first, so that an ANSI code page that is UTF-8 is recognised below and gets no
    // flags.
    UINT resolved = codePage == CP_ACP ? GetACP() : codePage;
    BOOL usedDefault = FALSE;
    bool checkRoundTrip = platformId != VER_PLATFORM_WIN32_NT;
    DWORD flags = checkRoundTrip || resolved == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    if (!Convert(wide, resolved, flags, text, usedDefault)) {
        // A code page that takes no flags at all: look-alikes are then found as on 9x.
        if (flags == 0 || GetLastError() != ERROR_INVALID_FLAGS ||
            !Convert(wide, resolved, 0, text, usedDefault))
            return false;
        checkRoundTrip = true;
    }
    // Stays FALSE for UTF-8, where Convert does not ask.
    if (usedDefault)
        return false;
    // A best-fit "l" for "ł" leaves usedDefault FALSE, but comes back as "l" and differs from
    // wide.
    return !checkRoundTrip || FromCodePage(text, resolved) == wide;
}

bool Utf8ToAnsi(const std::string &utf8, int platformId, std::string &ansi)
{
    return Utf8ToAnsi(utf8.data(), utf8.size(), platformId, ansi);
}

bool Utf8ToAnsi(const char *utf8, size_t length, int platformId, std::string &ansi)
{
    // Where the ANSI code page is UTF-8 itself, the script's bytes are already the system's.
    if (IsAscii(utf8, length) || GetACP() == CP_UTF8) {
        ansi.assign(utf8, length);
        return true;
    }
    std::wstring wide;
    // Bytes that do not decode leave ansi empty, whereas a failed WideToCodePage may leave
    // converted text in it.
    if (!DecodeUtf8(std::string(utf8, length), wide)) {
        ansi.clear();
        return false;
    }
    return WideToCodePage(wide, CP_ACP, platformId, ansi);
}
