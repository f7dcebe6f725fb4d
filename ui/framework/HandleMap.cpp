// The per-thread handle map: each thread sees only the windows it created and bound.
#include "HandleMap.h"

#include <unordered_map>

namespace {
using Map = std::unordered_map<HWND, CWnd*>;
// A plain pointer per thread, allocated on first use and freed when it empties, so a thread
// whose windows are all gone leaves nothing behind.
thread_local Map* threadMap = nullptr;
}

namespace handle_map {

CWnd* Find(HWND window)
{
    if (!threadMap || !window)
        return nullptr;
    auto found = threadMap->find(window);
    return found == threadMap->end() ? nullptr : found->second;
}

void Add(HWND window, CWnd* object)
{
    if (!threadMap)
        threadMap = new Map;
    (*threadMap)[window] = object;
}

void Remove(HWND window)
{
    if (!threadMap)
        return;
    threadMap->erase(window);
    if (threadMap->empty()) {
        delete threadMap;
        threadMap = nullptr;
    }
}

}
