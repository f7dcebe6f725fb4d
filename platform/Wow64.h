// What a 32-bit program needs to know about the 64-bit Windows it may run on: whether it runs
// under WOW64, and how to see the native System32 for a while where no alias folder exists.
#pragma once

#include <windows.h>

// True in a 32-bit process on 64-bit Windows. False on 32-bit Windows and the 9x family, and
// where the system cannot say (IsWow64Process came with XP SP2 and Server 2003 SP1, the first
// systems with 64-bit editions that run 32-bit programs): there is one registry and one System32.
bool RunsUnderWow64();

// True where a 32-bit process reaches the native System32 as %SystemRoot%\Sysnative: Vista and
// later. XP and Server 2003 x64 have no such alias; there the redirection is turned off instead.
bool HasSysnativeAlias();

// Turns this thread's file system redirection off while it lives, and back on at its end. Only
// the thread's file calls are affected, but so is every library it loads in the meantime: load
// what the calls need before.
class CFileRedirectionOff {
public:
    CFileRedirectionOff();
    ~CFileRedirectionOff();
    CFileRedirectionOff(const CFileRedirectionOff &) = delete;
    CFileRedirectionOff &operator=(const CFileRedirectionOff &) = delete;
    // False where the system has no redirection to turn off, or refused.
    bool Active() const { return active_; }
    // True while an object of this class keeps the redirection off on the calling thread: its
    // file calls then reach the native folders under their own names.
    static bool OffOnThisThread();

private:
    PVOID previous_;
    bool active_;
};
