// A tool program for the exec_tool tests: records how it was started, lingers, then says it is done.
//
// EXEC_TOOL_PROBE_RECORD names the record file: its first line is the command line exactly as
// the program received it, its second line the current folder. The environment carries the
// file name so that every byte of the command line stays the test's to choose. After
// EXEC_TOOL_PROBE_SLEEP_MS milliseconds (none when unset) the file named by the record's name
// followed by ".done" is written, just before the program ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WriteText(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

}  // namespace

int main()
{
    const char *record = getenv("EXEC_TOOL_PROBE_RECORD");
    if (record == nullptr || *record == '\0')
        return 3;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string text = GetCommandLineA();
    text += "\n";
    text += folder;
    text += "\n";
    if (!WriteText(record, text))
        return 4;
    const char *sleep = getenv("EXEC_TOOL_PROBE_SLEEP_MS");
    if (sleep != nullptr)
        Sleep(static_cast<DWORD>(strtoul(sleep, nullptr, 10)));
    return WriteText(std::string(record) + ".done", "done") ? 0 : 5;
}
