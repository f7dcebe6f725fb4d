// Telling a product's registration from the system's by the files the key names.
#include "RegistrationPoints.h"

#include <cstring>

#include "AsciiCase.h"
#include "CanonicalPath.h"
#include "RegistryReader.h"
#include "TextParts.h"

namespace {

// Serves both as the limit handed to ReadStringValue and as the size of the buffer Text expands
// into, so the two stay in step when it changes.
const DWORD kValueRoom = 2048;

// Keys below Services that no service manager starts but the system keeps its own settings in:
// the sockets layers, and on the 9x family its device classes, drivers and arbitrators.
const char *const kServiceSettings[] = {"winsock", "winsock2", "class", "vxd", "arbitrators"};

// The servers a COM class may name: in the process, out of it, and the 16-bit forms.
const char *const kServerKeys[] = {"InprocServer32", "LocalServer32", "InprocHandler32",
                                   "InprocServer", "LocalServer"};

// The message files an event source names, each a list separated by ";".
const char *const kMessageFiles[] = {"EventMessageFile", "CategoryMessageFile",
                                     "ParameterMessageFile"};

// Service types that are drivers: their image defaults to System32\drivers\<name>.sys.
const DWORD kDriverTypes = 0x0000000F;

// An empty key gives the lower name alone: a leading backslash would not be a path relative to the
// root. Joined("", "shell") is "shell", Joined("txtfile", "shell") is "txtfile\shell".
std::string Joined(const std::string &key, const char *below)
{
    return key.empty() ? below : key + "\\" + below;
}

// One file, or none for an empty text.
std::vector<std::string> Named(const std::string &file)
{
    return file.empty() ? std::vector<std::string>() : std::vector<std::string>{file};
}

std::vector<std::string> SplitList(const std::string &text)
{
    return NonEmptyParts(text, ';');
}

Registration Product()
{
    Registration registration;
    registration.product = true;
    return registration;
}

// The product flag keeps its default of false, so a refusal differs from Product() in the flag as
// well as in the reason it carries.
Registration System(const std::string &why)
{
    Registration registration;
    registration.why = why;
    return registration;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Each character is held against the form: an "x" there asks for a hexadecimal digit, anything
// else for itself. The size is compared first, 38 characters without the terminator that sizeof
// counts, so the loop cannot run past either text.
bool IsClassIdentifier(const std::string &name)
{
    const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (name.size() != sizeof kForm - 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (kForm[i] == 'x' ? !IsHex(name[i]) : name[i] != kForm[i])
            return false;
    return true;
}

bool IsPackedCode(const std::string &name)
{
    const size_t kDigits = 32;
    if (name.size() != kDigits)
        return false;
    for (char c : name)
        if (!IsHex(c))
            return false;
    return true;
}

// When the Windows folder cannot be found or put in canonical form, windows_ stays empty.
// InWindowsFolder then answers true for every text, so a failure here leads to keys being kept,
// not to their being taken for a product's.
CRegistrationReader::CRegistrationReader(HKEY root, REGSAM view) : root_(root), view_(view)
{
    char path[MAX_PATH];
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    std::string windows = length > 0 && length < MAX_PATH ? std::string(path, length) : "";
    if (CanonicalPath(windows, windows_) != kPathFull)
        windows_.clear();
    windowsShort_ = windows_.empty() ? windows_ : ShortFormOf(windows_);
}

// Asks only for the right to query values, in this reader's view. Most judgements start here and
// answer Product() on false, as there is then no registration to hold against the files of the
// system.
bool CRegistrationReader::Exists(const std::string &key) const
{
    COwnedKey opened;
    return OpenRegistryKey(root_, key.c_str(), KEY_QUERY_VALUE | view_, opened) == ERROR_SUCCESS;
}

// Verbs without a command are left out, so the result can be shorter than the list of verbs; it is
// empty when there is no "shell" key. KEY_READ is needed because the subkeys are enumerated, which
// KEY_QUERY_VALUE alone does not allow.
std::vector<std::string> CRegistrationReader::VerbCommands(const std::string &key) const
{
    std::vector<std::string> commands;
    COwnedKey verbs;
    if (OpenRegistryKey(root_, Joined(key, "shell").c_str(), KEY_READ | view_, verbs) !=
        ERROR_SUCCESS)
        return commands;
    std::string verb;
    for (DWORD index = 0; SubKeyNameAt(verbs.Get(), index, verb) == ERROR_SUCCESS; ++index) {
        std::string command = Text(Joined(key, "shell") + "\\" + verb + "\\command", nullptr);
        if (!command.empty())
            commands.push_back(command);
    }
    return commands;
}

// A key that does not open and a value that cannot be read both come back as an empty text, which
// the callers take as "names nothing". The key is opened anew on each call, so no handle outlives
// it.
std::string CRegistrationReader::Text(const std::string &key, const char *value) const
{
    COwnedKey opened;
    std::string text;
    if (OpenRegistryKey(root_, key.c_str(), KEY_QUERY_VALUE | view_, opened) != ERROR_SUCCESS ||
        !ReadStringValue(opened.Get(), value, kValueRoom, text))
        return std::string();
    // %SystemRoot% and the like name the Windows folder as much as its path does.
    char expanded[kValueRoom];
    // The returned length counts the terminator, so exactly kValueRoom still fits. On failure or a
    // longer result the unexpanded text is kept; one starting with "%" is not absolute, so
    // InWindowsFolder counts it as the system's.
    DWORD length = ExpandEnvironmentStringsA(text.c_str(), expanded, kValueRoom);
    return length > 0 && length <= kValueRoom ? std::string(expanded) : text;
}

bool CRegistrationReader::InWindowsFolder(const std::string &text) const
{
    std::string path = text;
    size_t start = path.find_first_not_of(" \t\"");
    // A text of nothing but blanks and quotes becomes empty, fails the test for an absolute path
    // and so counts as the system's.
    path.erase(0, start == std::string::npos ? path.size() : start);
    std::string lowered = AsciiLowered(path);
    // The forms a service's image takes: the kernel's own name for the Windows folder, and
    // the object namespace's name for a drive.
    if (lowered.compare(0, 12, "\\systemroot\\") == 0)
        return true;
    if (lowered.compare(0, 4, "\\??\\") == 0)
        path.erase(0, 4);
    // A drive letter needs a separator after its colon: "C:app.exe" depends on the current folder
    // of the drive and is not taken as absolute. A path starting with two backslashes is.
    bool absolute = (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                    path.compare(0, 2, "\\\\") == 0;
    // A bare name, "%1" or "system32\..." is found by the system's search or below the
    // Windows folder: the system's either way.
    if (!absolute)
        return true;
    std::string canonical;
    if (windows_.empty() || CanonicalPath(path, canonical) != kPathFull)
        return true;
    // The short form is compared too, since a registration may spell the folder by its 8.3 name.
    return IsPathAtOrBelow(canonical, windows_) || IsPathAtOrBelow(canonical, windowsShort_);
}

// One file of the Windows folder is enough to make the whole registration the system's, and the
// first one found is named in the reason. With "C:\App\a.dll" and "shell32.dll" the second
// decides. noneIsProduct matters only when the list is empty.
Registration CRegistrationReader::FromFiles(const std::string &what,
                                            const std::vector<std::string> &files,
                                            bool noneIsProduct) const
{
    for (const std::string &file : files)
        if (InWindowsFolder(file))
            return System(what + " names " + file +
                          ", which is no file outside the Windows folder");
    if (files.empty() && !noneIsProduct)
        return System(what + " names no file of a product");
    return Product();
}

// The "Type" value separates the two cases. With it the key is a service or driver and its
// ImagePath decides; without it the key is a product's unless its name is on the list of the
// system's settings.
Registration CRegistrationReader::Service(const std::string &key, const std::string &name) const
{
    COwnedKey opened;
    if (OpenRegistryKey(root_, key.c_str(), KEY_QUERY_VALUE | view_, opened) != ERROR_SUCCESS)
        return Product();
    DWORD kind = 0;
    std::string data;
    // The exact size is part of the test because the bytes are copied into a DWORD below.
    bool service = ReadValueData(opened.Get(), "Type", kind, data) == ERROR_SUCCESS &&
                   kind == REG_DWORD && data.size() == sizeof(DWORD);
    DWORD type = 0;
    if (service)
        memcpy(&type, data.data(), sizeof type);
    opened.Close();
    if (!service) {
        std::string lowered = AsciiLowered(name);
        for (const char *settings : kServiceSettings)
            if (lowered == settings)
                return System("the system keeps its own settings in " + name);
        return Product();
    }
    std::string image = Text(key, "ImagePath");
    // Without an image the key is the system's whatever its type; the type only picks the wording.
    // Type 0x01 has a bit of the 0x0F mask and reads as a driver, type 0x10 has none and reads as
    // a service.
    if (image.empty())
        return System((type & kDriverTypes) != 0
                          ? "the driver " + name + " is loaded from the Windows folder's drivers"
                          : "the service " + name + " names no program of a product");
    return FromFiles("the service " + name, {image}, false);
}

// The files of all three values go into one list, so a Windows file in any of them decides. A
// source that names none is the system's.
Registration CRegistrationReader::EventSource(const std::string &key) const
{
    if (!Exists(key))
        return Product();
    std::vector<std::string> files;
    for (const char *value : kMessageFiles)
        for (const std::string &file : SplitList(Text(key, value)))
            files.push_back(file);
    return FromFiles("the event source", files, false);
}

// Named turns an empty default value into an empty list, so the reason says that no file is named
// instead of quoting an empty name.
Registration CRegistrationReader::AppPath(const std::string &key) const
{
    if (!Exists(key))
        return Product();
    std::string program = Text(key, nullptr);
    return FromFiles("the App Paths entry", Named(program), false);
}

Registration CRegistrationReader::Notification(const std::string &key) const
{
    if (!Exists(key))
        return Product();
    std::string library = Text(key, "DLLName");
    return FromFiles("the notification package", Named(library), false);
}

// A malformed identifier is answered before the registry is read. All servers present are gathered
// and judged together: a class with one server of its own and one in the Windows folder is the
// system's, and so is a class with none of the listed keys.
Registration CRegistrationReader::Class(const std::string &classesBase,
                                        const std::string &clsid) const
{
    if (!IsClassIdentifier(clsid))
        return Product();
    std::string key = classesBase + "CLSID\\" + clsid;
    if (!Exists(key))
        return Product();
    std::vector<std::string> servers;
    for (const char *server : kServerKeys) {
        std::string file = Text(key + "\\" + server, nullptr);
        if (!file.empty())
            servers.push_back(file);
    }
    return FromFiles("the class " + clsid, servers, false);
}

// The class behind the type is judged before its icon and commands, and its refusal is carried up
// with its reason. The opened key stays open to the end for the look at its first subkey.
Registration CRegistrationReader::ProgId(const std::string &classesBase,
                                         const std::string &name) const
{
    std::string key = classesBase + name;
    COwnedKey opened;
    if (OpenRegistryKey(root_, key.c_str(), KEY_READ | view_, opened) != ERROR_SUCCESS)
        return Product();
    std::vector<std::string> files;
    std::string icon = Text(Joined(key, "DefaultIcon"), nullptr);
    if (!icon.empty())
        files.push_back(icon);
    for (const std::string &command : VerbCommands(key))
        files.push_back(command);
    std::string clsid = Text(Joined(key, "CLSID"), nullptr);
    if (!clsid.empty()) {
        Registration served = Class(classesBase, clsid);
        if (!served.product)
            return System("the file type " + name + " is served by the class " + clsid + ": " +
                          served.why);
    }
    // A type that names nothing does nothing the system could rely on when it holds no key;
    // one that does is a product's only in the dotted form products give their ProgIDs.
    std::string first;
    // Only ERROR_NO_MORE_ITEMS proves that there are no subkeys; any other error leaves the key
    // counted as holding some.
    bool bare = SubKeyNameAt(opened.Get(), 0, first) == ERROR_NO_MORE_ITEMS;
    bool dotted = name.find('.') != std::string::npos;
    // The last argument counts only when neither an icon nor a command was found. A "txtfile" with
    // subkeys and no CLSID is then the system's, a "Vendor.Document.7" a product's. A CLSID that
    // got this far was already judged a product's.
    return FromFiles("the file type " + name, files, bare || dotted || !clsid.empty());
}

// The extension has no files of its own to judge, so the verdict is that of the type in its
// default value. A refusal gets the extension put before it, so the reason reads as a chain from
// extension to type to file.
Registration CRegistrationReader::Extension(const std::string &classesBase,
                                            const std::string &name) const
{
    std::string key = classesBase + name;
    if (!Exists(key))
        return Product();
    std::string type = Text(key, nullptr);
    if (type.empty())
        return System("the extension " + name + " names no file type of a product");
    Registration typed = ProgId(classesBase, type);
    if (!typed.product)
        typed.why = "the extension " + name + " opens as " + type + ", and " + typed.why;
    return typed;
}

Registration CRegistrationReader::Handler(const std::string &classesBase, const std::string &key,
                                          const std::string &name) const
{
    if (!Exists(key))
        return Product();
    std::string clsid = IsClassIdentifier(name) ? name : Text(key, nullptr);
    // This must come before Class, which answers Product() for a text that is no identifier; here
    // such an entry is to stay the system's.
    if (!IsClassIdentifier(clsid))
        return System("the shell extension " + name + " names no class of a product");
    return Class(classesBase, clsid);
}

Registration CRegistrationReader::Verb(const std::string &key) const
{
    if (!Exists(key))
        return Product();
    std::string command = Text(key + "\\command", nullptr);
    return FromFiles("the verb's command", Named(command), false);
}

// An entry whose verbs give no command is the system's, as nothing in it points to a product.
Registration CRegistrationReader::Application(const std::string &key,
                                              const std::string &name) const
{
    if (!Exists(key))
        return Product();
    return FromFiles("the application " + name, VerbCommands(key), false);
}
