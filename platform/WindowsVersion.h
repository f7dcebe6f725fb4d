// The questions the tool asks of the Windows it runs on.
#pragma once

// The NT family, from NT 3.1 to today's Windows, as opposed to Windows 95, 98 and Me.
bool IsNtFamily();
// Windows 2000 or any later NT: where the system's hand cursor and the thread's own ANSI code
// page exist.
bool IsNtFiveOrLater();
