// How a key at a place where products register themselves is told to be a product's own and
// not the system's: by the files it names, read from the key itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a registration says of its owner.
struct Registration {
    bool product = false;
    // Why it is the system's, for the refusal: "the service runs C:\...\rpcss.exe, a file of
    // the Windows folder".
    std::string why;
};

// Reads registrations below one root in one view. The key paths given are below that root;
// classesBase is where the classes of the same view start there ("" for HKCR,
// "SOFTWARE\Classes\" for HKLM), ending with a separator where it is not empty.
class CRegistrationReader {
public:
    CRegistrationReader(HKEY root, REGSAM view);

    // A key below Services: a service whose image lies outside the Windows folder, or a key no
    // service manager reads that is none of the system's own settings kept there.
    Registration Service(const std::string &key, const std::string &name) const;
    // A source of an event log whose message files lie outside the Windows folder.
    Registration EventSource(const std::string &key) const;
    // An App Paths entry whose program lies outside the Windows folder.
    Registration AppPath(const std::string &key) const;
    // A Winlogon notification package whose library lies outside the Windows folder.
    Registration Notification(const std::string &key) const;
    // A COM class whose every server lies outside the Windows folder, or a name that is no
    // class identifier at all (COM never looks such a key up).
    Registration Class(const std::string &classesBase, const std::string &clsid) const;
    // A file type or ProgID naming only files outside the Windows folder; one naming none is a
    // product's when it holds no key or has the dotted form products give their ProgIDs
    // ("Vendor.Document.7").
    Registration ProgId(const std::string &classesBase, const std::string &name) const;
    // An extension whose file type is a product's.
    Registration Extension(const std::string &classesBase, const std::string &name) const;
    // A shell extension entry (key named by a class identifier, or naming one as its value)
    // whose class is a product's.
    Registration Handler(const std::string &classesBase, const std::string &key,
                         const std::string &name) const;
    // A shell verb whose command runs a program outside the Windows folder.
    Registration Verb(const std::string &key) const;
    // A program's entry below Applications, told by what its verbs run: the shell lists the
    // system's own programs there as much as a product's.
    Registration Application(const std::string &key, const std::string &name) const;

    // Whether the command line, image path or file name runs or names a file of the Windows
    // folder; bare names count as such, since the system's search finds them there first.
    bool InWindowsFolder(const std::string &text) const;

    // A text value of the key, its variables expanded; empty when there is none.
    std::string Text(const std::string &key, const char *value) const;

private:
    bool Exists(const std::string &key) const;
    // The commands of the key's shell verbs, in the order the key lists them.
    std::vector<std::string> VerbCommands(const std::string &key) const;
    // Judged by what the key names: the system's when any file is the Windows folder's.
    Registration FromFiles(const std::string &what, const std::vector<std::string> &files,
                           bool noneIsProduct) const;

    HKEY root_;
    REGSAM view_;
    std::string windows_;
    std::string windowsShort_;
};

// True for "{8-4-4-4-12}" in hexadecimal digits.
bool IsClassIdentifier(const std::string &name);
// True for 32 hexadecimal digits, the form Windows Installer names a product, feature owner,
// component or upgrade family by in its registration.
bool IsPackedCode(const std::string &name);
