// This machine's shares read as the local folders they serve, whatever name or address the
// path gives the machine; another machine's shares stay shares.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CanonicalPath.h"
#include "LocalShares.h"
#include "NetworkAddresses.h"

namespace {

std::string Dotted(const unsigned char *address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

TEST(LocalShares, ReadsIpv4AddressesAsTheResolverDoes)
{
    const struct {
        const char *text;
        const char *address;  // empty: not an address
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},   {"127.1", "127.0.0.1"},      {"127.0.1", "127.0.0.1"},
        {"0x7f000001", "127.0.0.1"},  {"2130706433", "127.0.0.1"}, {"0177.0.0.1", "127.0.0.1"},
        {"0x7F.1", "127.0.0.1"},      {"10.1.2.3", "10.1.2.3"},    {"256.0.0.1", ""},
        {"1.2.3.4.5", ""},            {"", ""},                    {"127..1", ""},
        {"08.0.0.1", ""},             {"127.0.0.256", ""},         {"localhost", ""},
        {"4294967296", ""},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        unsigned char address[4] = {};
        bool parsed = ParseIpv4(each.text, address);

        EXPECT_EQ(each.address[0] != '\0', parsed);
        if (parsed) {
            // Dotted returns a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(each.address, Dotted(address));
        }
    }
}

TEST(LocalShares, ReadsIpv6LiteralsOfUncPaths)
{
    unsigned char loopback[16] = {};
    loopback[15] = 1;
    unsigned char linkLocal[16] = {0xfe, 0x80};
    linkLocal[15] = 1;
    // Hyphens stand for the colons, which a UNC path cannot hold: 0--1 is 0::1. The s starts the
    // scope, so fe80--1s4 is fe80::1 with scope 4, and the scope is no part of the 16 bytes. A
    // lone 1 has too few groups without a double hyphen, and nine groups are too many.
    const struct {
        const char *text;
        const unsigned char *address;  // null: not a literal
    } cases[] = {
        {"0--1.ipv6-literal.net", loopback},
        {"0-0-0-0-0-0-0-1.IPV6-LITERAL.NET", loopback},
        {"--1.ipv6-literal.net", loopback},
        {"fe80--1s4.ipv6-literal.net", linkLocal},
        {"1.ipv6-literal.net", nullptr},
        {"x--1.ipv6-literal.net", nullptr},
        {"1-2-3-4-5-6-7-8-9.ipv6-literal.net", nullptr},
        {"0--1.example.net", nullptr},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        unsigned char address[16] = {};
        bool parsed = ParseIpv6Literal(each.text, address);

        EXPECT_EQ(each.address != nullptr, parsed);
        // EXPECT_EQ lets the test go on after a failure, so the null check keeps memcmp from
        // reading a null address when a bad literal is accepted.
        if (parsed && each.address != nullptr) {
            EXPECT_EQ(0, memcmp(each.address, address, 16));
        }
    }
}

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    // Goes in as the buffer's size and comes back as the name's length without the terminating
    // null, which the returned string is built from.
    DWORD size = sizeof name;
    EXPECT_TRUE(GetComputerNameA(name, &size));
    return std::string(name, size);
}

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    // The length leaves out the terminating null. Asking the system keeps the ADMIN$ row right
    // where Windows is not in C:\Windows.
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

// Every rule compares canonical forms; through this machine's shares they are local folders.
TEST(LocalShares, ThisMachinesSharesAreTheFoldersTheyServe)
{
    const std::string computer = ComputerName();
    // Letter case stays as the path gave it, so c$ becomes c:. A trailing backslash goes, except
    // at a drive's root, where Program Files/.. ends as C:\. A share this machine does not have,
    // or a name with no share at all, is kPathUnmappedShare with an empty canonical form. Other
    // machines keep their UNC form.
    const struct {
        std::string path;
        PathForm form;
        std::string canonical;
    } cases[] = {
        {"\\\\localhost\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\\\LOCALHOST\\c$\\windows\\system32\\", kPathFull, "c:\\windows\\system32"},
        {"//localhost/C$/Program Files/..", kPathFull, "C:\\"},
        {"\\\\127.0.0.1\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\\\127.1\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\\\0--1.ipv6-literal.net\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\\\?\\UNC\\localhost\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\??\\UNC\\127.0.0.1\\C$\\Users", kPathFull, "C:\\Users"},
        {"\\\\" + computer + "\\C$\\Windows", kPathFull, "C:\\Windows"},
        {"\\\\" + computer + "\\ADMIN$\\System32", kPathFull, WindowsFolder() + "\\System32"},
        {"\\\\localhost\\NoSuchShare7Q\\x", kPathUnmappedShare, ""},
        {"\\\\localhost", kPathUnmappedShare, ""},
        {"\\\\fileserver\\share\\x", kPathFull, "\\\\fileserver\\share\\x"},
        {"\\\\10.250.1.2\\C$\\Windows", kPathFull, "\\\\10.250.1.2\\C$\\Windows"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.path);
        std::string canonical;

        EXPECT_EQ(each.form, CanonicalPath(each.path, canonical));
        EXPECT_EQ(each.canonical, canonical);
    }
}

TEST(LocalShares, AnUnmappedShareIsRefusedWithWhy)
{
    EXPECT_STREQ("a share of this machine whose folder cannot be learned",
                 PathFormProblem(kPathUnmappedShare));
}

}  // namespace
