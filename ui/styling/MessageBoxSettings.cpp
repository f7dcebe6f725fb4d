// The process-wide store of message-box settings, one record per module.
#include "MessageBoxSettings.h"

#include <unordered_map>

namespace {
// Written once by the main dialog before any box is shown, then only read: not locked.
std::unordered_map<HINSTANCE, MessageBoxSettings>& Store()
{
    static std::unordered_map<HINSTANCE, MessageBoxSettings> store;
    return store;
}
}

HINSTANCE MessageBoxModule(HWND window)
{
    if (window && ::IsWindow(window))
        return reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(::GetWindowLongA(window, GWL_HINSTANCE)));
    return ::GetModuleHandleA(nullptr);
}

MessageBoxSettings GetMessageBoxSettings(HWND window)
{
    auto& store = Store();
    auto found = store.find(MessageBoxModule(window));
    return found == store.end() ? MessageBoxSettings() : found->second;
}

void SetMessageBoxSettings(HWND window, const MessageBoxSettings& settings)
{
    MessageBoxSettings& stored = Store()[MessageBoxModule(window)];
    stored = settings;
    const MessageBoxSettings defaults;
    for (int i = 0; i < 7; ++i) {
        if (stored.labels[i].empty())
            stored.labels[i] = defaults.labels[i];
    }
}
