// Prints what a running tool's window shows: its status line, then one line per status-list
// row ("Ok" or "Failed", a tab, the text). The list lives in another process, so each row is
// read through a buffer allocated there.
// Usage: ListRows "WINDOW TITLE"
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

namespace {

const int kStatusText = 1003;
const int kStatusList = 1000;
const int kTextSize = 1024;

struct RemoteItem {
    LVITEMA item;
    char text[kTextSize];
};

// One subitem's text, read with the item record and its text buffer in the list's process.
bool ReadSubItem(HWND list, HANDLE process, RemoteItem *remote, int index, int subItem, char *text)
{
    RemoteItem local = {};
    local.item.iSubItem = subItem;
    local.item.pszText = remote->text;
    local.item.cchTextMax = kTextSize;
    SIZE_T done = 0;
    if (!WriteProcessMemory(process, remote, &local, sizeof local, &done))
        return false;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&remote->item));
    if (!ReadProcessMemory(process, remote->text, text, kTextSize, &done))
        return false;
    text[kTextSize - 1] = '\0';
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: ListRows \"WINDOW TITLE\"\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    HWND list = window ? GetDlgItem(window, kStatusList) : nullptr;
    if (!list) {
        fprintf(stderr, "no window \"%s\" with a status list\n", argv[1]);
        return 1;
    }
    char status[kTextSize] = "";
    GetDlgItemTextA(window, kStatusText, status, kTextSize);
    printf("status: %s\n", status);

    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return 1;
    auto *remote = static_cast<RemoteItem *>(
        VirtualAllocEx(process, nullptr, sizeof(RemoteItem), MEM_COMMIT, PAGE_READWRITE));
    int result = remote ? 0 : 1;
    int count = remote ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    for (int index = 0; index < count && result == 0; ++index) {
        char state[kTextSize];
        char text[kTextSize];
        if (!ReadSubItem(list, process, remote, index, 0, state) ||
            !ReadSubItem(list, process, remote, index, 1, text))
            result = 1;
        else
            printf("%s\t%s\n", state, text);
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return result;
}
