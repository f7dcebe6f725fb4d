// A tool program for the cancel tests: sends Ctrl+C to every process of its console as many
// times as its argument says, then lingers, long enough for a busy machine to run the handler
// of the run that started it before that run goes on to its next item.
#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // The event reaches this program too, whose default handler would end it at once.
    SetConsoleCtrlHandler(nullptr, TRUE);
    int times = argc > 1 ? atoi(argv[1]) : 1;
    for (int sent = 0; sent < times; ++sent) {
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
            return 2;
        Sleep(100);
    }
    Sleep(2000);
    return 0;
}
