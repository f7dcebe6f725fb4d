// One COM apartment and one shell-link object for reading the targets of many shortcut files
// on the thread that made them.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

class CShellLinkReader {
public:
    CShellLinkReader();
    ~CShellLinkReader();
    CShellLinkReader(const CShellLinkReader &) = delete;
    CShellLinkReader &operator=(const CShellLinkReader &) = delete;

    // What entering the apartment or making the object gave when it failed, else S_OK.
    HRESULT Failure() const { return failure_; }

    // Loads the shortcut file into the object, then gives its target path.
    HRESULT Load(const char *shortcutPath);
    HRESULT GetPath(char target[MAX_PATH]);

private:
    HRESULT entered_;
    HRESULT failure_;
    IShellLinkA *link_;
    IPersistFile *file_;
};
