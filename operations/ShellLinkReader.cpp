// The apartment and shell-link object behind every shortcut target the tool reads.
#include "ShellLinkReader.h"

CShellLinkReader::CShellLinkReader()
    : entered_(CoInitialize(nullptr)),
      failure_(S_OK),
      link_(nullptr),
      file_(nullptr)
{
    // A thread already in the multithreaded apartment can still use the object; it just must
    // not leave an apartment it did not enter here.
    if (FAILED(entered_) && entered_ != RPC_E_CHANGED_MODE) {
        failure_ = entered_;
        return;
    }
    failure_ = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&link_));
    if (SUCCEEDED(failure_))
        failure_ = link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file_));
    if (SUCCEEDED(failure_))
        failure_ = S_OK;
}

CShellLinkReader::~CShellLinkReader()
{
    if (file_ != nullptr)
        file_->Release();
    if (link_ != nullptr)
        link_->Release();
    if (SUCCEEDED(entered_))
        CoUninitialize();
}

HRESULT CShellLinkReader::Load(const char *shortcutPath)
{
    if (FAILED(failure_))
        return failure_;
    WCHAR widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, widePath, MAX_PATH) == 0) {
        DWORD error = GetLastError();
        return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return file_->Load(widePath, STGM_READ);
}

HRESULT CShellLinkReader::GetPath(char target[MAX_PATH])
{
    target[0] = '\0';
    if (FAILED(failure_))
        return failure_;
    WIN32_FIND_DATAA data;
    HRESULT result = link_->GetPath(target, MAX_PATH, &data, 0);
    target[MAX_PATH - 1] = '\0';
    return result;
}
