// Reading the addresses a UNC path may give a machine by, and this machine's own addresses.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include "NetworkAddresses.h"

#include <cstring>
#include <vector>

#include "OwnedHandles.h"
#include "SystemLibrary.h"

namespace {

// Both functions are looked up in IPHLPAPI.DLL at run time, because systems before XP have only
// the second.
typedef ULONG(WINAPI *AdaptersAddressesFn)(ULONG family, ULONG flags, void *reserved,
                                           IP_ADAPTER_ADDRESSES *addresses, ULONG *size);
typedef DWORD(WINAPI *AdaptersInfoFn)(IP_ADAPTER_INFO *info, ULONG *size);

const char kIpv6LiteralDomain[] = ".ipv6-literal.net";

// Reads one number whole, its base chosen by prefix: "10" is 10, "010" is 8 and "0x10" is 16. A
// lone "0" stays decimal, and "0x" without digits is refused because its "x" is no octal digit.
bool ParseNumber(const std::string &text, unsigned long long &value)
{
    if (text.empty())
        return false;
    unsigned base = 10;
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        base = 16, start = 2;
    else if (text.size() > 1 && text[0] == '0')
        base = 8, start = 1;
    value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // Catches 8 and 9 in an octal number: "08" is refused rather than read as decimal.
        if (digit >= base)
            return false;
        value = value * base + digit;
        // Checked after each digit, so the value never exceeds 32 bits before the next
        // multiplication and a long run of digits cannot wrap the 64-bit total.
        if (value > 0xffffffffULL)
            return false;
    }
    return true;
}

// Keeps empty parts and returns at least one: "1..2" gives "1", "" and "2", and an empty text
// gives one empty part. The parsers rely on this, since an empty part is what makes them refuse a
// doubled separator.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos
                                                                   : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// For IPv4 the whole 127 block counts, not just 127.0.0.1. Any size other than 4 is read as 16
// bytes.
bool IsLoopback(const unsigned char *address, size_t size)
{
    if (size == 4)
        return address[0] == 127;
    static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (memcmp(address, kMappedPrefix, 12) == 0)
        return address[12] == 127;
    for (size_t i = 0; i < 15; ++i)
        if (address[i] != 0)
            return false;
    // The first 15 bytes are zero here, so a last byte of 1 makes the address ::1.
    return address[15] == 1;
}

// The machine's own unicast addresses, 4 or 16 bytes each.
std::vector<std::vector<unsigned char> > OwnAddresses()
{
    // A failure leaves the list empty, so the caller then recognises loopback addresses only.
    std::vector<std::vector<unsigned char> > own;
    CLoadedLibrary library("IPHLPAPI.DLL");
    if (library.Get() == nullptr)
        return own;
    AdaptersAddressesFn addresses =
        LookupFunction<AdaptersAddressesFn>(library.Get(), "GetAdaptersAddresses");
    if (addresses != nullptr) {
        // Goes in as the room offered and, on overflow, comes back as the room needed; the second
        // call uses that figure. It is tried again only once.
        ULONG size = 16384;
        std::vector<unsigned char> buffer(size);
        ULONG result = addresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST,
                                 nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(&buffer[0]),
                                 &size);
        if (result == ERROR_BUFFER_OVERFLOW) {
            buffer.resize(size);
            result = addresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST,
                               nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(&buffer[0]),
                               &size);
        }
        if (result != NO_ERROR)
            return own;
        for (IP_ADAPTER_ADDRESSES *adapter =
                 reinterpret_cast<IP_ADAPTER_ADDRESSES *>(&buffer[0]);
             adapter != nullptr; adapter = adapter->Next)
            for (IP_ADAPTER_UNICAST_ADDRESS *unicast = adapter->FirstUnicastAddress;
                 unicast != nullptr; unicast = unicast->Next) {
                const sockaddr *socket = unicast->Address.lpSockaddr;
                if (socket == nullptr)
                    continue;
                if (socket->sa_family == AF_INET) {
                    // The address bytes are in network order, first byte first, the same order the
                    // parsers write, so they can be compared directly. They are copied because the
                    // buffer ends with this function.
                    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(
                        &reinterpret_cast<const sockaddr_in *>(socket)->sin_addr);
                    own.push_back(std::vector<unsigned char>(bytes, bytes + 4));
                } else if (socket->sa_family == AF_INET6) {
                    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(
                        &reinterpret_cast<const sockaddr_in6 *>(socket)->sin6_addr);
                    own.push_back(std::vector<unsigned char>(bytes, bytes + 16));
                }
            }
        return own;
    }
    // Before XP: the IPv4 addresses of each adapter.
    AdaptersInfoFn info = LookupFunction<AdaptersInfoFn>(library.Get(), "GetAdaptersInfo");
    if (info == nullptr)
        return own;
    ULONG size = 0;
    // Asked without a buffer, the call is expected to overflow and report the size. Any other
    // result, such as there being no adapter, ends with an empty list.
    if (info(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return own;
    std::vector<unsigned char> buffer(size);
    if (info(reinterpret_cast<IP_ADAPTER_INFO *>(&buffer[0]), &size) != NO_ERROR)
        return own;
    for (IP_ADAPTER_INFO *adapter = reinterpret_cast<IP_ADAPTER_INFO *>(&buffer[0]);
         adapter != nullptr; adapter = adapter->Next)
        for (IP_ADDR_STRING *each = &adapter->IpAddressList; each != nullptr; each = each->Next) {
            unsigned char bytes[4];
            // This older call gives addresses as dotted text in a fixed field, so the length is
            // bounded by the field and the text goes through the same parser as a UNC server.
            if (ParseIpv4(std::string(each->IpAddress.String,
                                      strnlen(each->IpAddress.String,
                                              sizeof each->IpAddress.String)),
                          bytes))
                own.push_back(std::vector<unsigned char>(bytes, bytes + 4));
        }
    return own;
}

}  // namespace

bool IsOwnAddress(const unsigned char *address, size_t size)
{
    // Tested first, so a loopback address is answered without loading the library or listing the
    // adapters. The list is read anew on each call that gets past this point.
    if (IsLoopback(address, size))
        return true;
    // The size must match before the bytes are compared, as the list mixes 4-byte and 16-byte
    // addresses.
    for (const std::vector<unsigned char> &own : OwnAddresses())
        if (own.size() == size && memcmp(&own[0], address, size) == 0)
            return true;
    return false;
}

bool ParseIpv4(const std::string &text, unsigned char address[4])
{
    // There is always at least one part, so the subtraction below cannot wrap; an empty text fails
    // in ParseNumber.
    std::vector<std::string> parts = Split(text, '.');
    if (parts.size() > 4)
        return false;
    unsigned long long values[4] = {};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseNumber(parts[i], values[i]))
            return false;
    // The last part fills the bytes the others leave.
    size_t leading = parts.size() - 1;
    for (size_t i = 0; i < leading; ++i)
        if (values[i] > 0xff)
            return false;
    // With "127.1" one part leads and the last fills 3 bytes: 127 shifted by 24 bits, or 1, is
    // 0x7f000001, or 127.0.0.1. With a single part the last fills all 4, and ParseNumber has
    // already held it to 32 bits.
    unsigned lastBytes = static_cast<unsigned>(4 - leading);
    if (lastBytes < 4 && values[leading] >> (8 * lastBytes) != 0)
        return false;
    unsigned long value = 0;
    for (size_t i = 0; i < leading; ++i)
        value = (value << 8) | static_cast<unsigned long>(values[i]);
    // Widened to 64 bits because a single part shifts by 32, which a 32-bit unsigned long cannot
    // do.
    value = static_cast<unsigned long>((static_cast<unsigned long long>(value) << (8 * lastBytes)) |
                                       values[leading]);
    for (int i = 3; i >= 0; --i, value >>= 8)
        address[i] = static_cast<unsigned char>(value & 0xff);
    return true;
}

bool ParseIpv6Literal(const std::string &text, unsigned char address[16])
{
    const size_t domain = sizeof kIpv6LiteralDomain - 1;
    // The text must be longer than the domain, which keeps the subtraction from wrapping and
    // leaves something to parse.
    if (text.size() <= domain ||
        _stricmp(text.c_str() + text.size() - domain, kIpv6LiteralDomain) != 0)
        return false;
    std::string literal = text.substr(0, text.size() - domain);
    // No hexadecimal digit is an "s", so the first one starts the zone. The zone is dropped: it
    // names an interface and is not part of the 16 bytes.
    size_t zone = literal.find_first_of("sS");
    if (zone != std::string::npos)
        literal.erase(zone);
    // Done after the domain is cut off, as that has a "-" of its own.
    for (char &c : literal)
        if (c == '-')
            c = ':';
    // "::" stands for as many zero groups as the others leave.
    size_t gap = literal.find("::");
    std::vector<std::string> head, tail;
    if (gap == std::string::npos) {
        head = Split(literal, ':');
    } else {
        // An empty side is skipped, since Split would return one empty part for it and the literal
        // would be refused; "--1" thus has no head and the tail "1".
        if (gap > 0)
            head = Split(literal.substr(0, gap), ':');
        if (gap + 2 < literal.size())
            tail = Split(literal.substr(gap + 2), ':');
    }
    size_t groups = head.size() + tail.size();
    // Without a gap all 8 groups must be written; with one, at least one group must be left for
    // it. This also keeps 8 - groups below from wrapping.
    if (groups > 8 || (gap == std::string::npos && groups != 8) ||
        (gap != std::string::npos && groups == 8))
        return false;
    std::vector<std::string> all = head;
    // "fe80--1" has one group on each side, so six zero groups go between them.
    all.insert(all.end(), 8 - groups, "0");
    all.insert(all.end(), tail.begin(), tail.end());
    for (size_t i = 0; i < 8; ++i) {
        unsigned long long group = 0;
        // Groups are hexadecimal without a prefix, so one is added for ParseNumber. A second "::"
        // shows up here as an empty group and is refused. Groups before a bad one are already
        // written, so the address means nothing when the result is false.
        if (all[i].empty() || all[i].size() > 4 || !ParseNumber("0x" + all[i], group))
            return false;
        address[2 * i] = static_cast<unsigned char>(group >> 8);
        address[2 * i + 1] = static_cast<unsigned char>(group & 0xff);
    }
    return true;
}

