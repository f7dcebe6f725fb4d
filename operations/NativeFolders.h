// The folders of 64-bit programs and of the native System32, as a 32-bit process under WOW64
// reaches them.
#pragma once

#include <string>

struct FolderKeyword;

// kResultDone with the folder of a native keyword (program_files64, windows_system64, ...);
// kResultUnknownCode for any other keyword. redirectionOff is set where the folder is only
// reached with the thread's file system redirection turned off (the native System32 on XP and
// Server 2003 x64, which have no Sysnative alias). Only for a process that runs under WOW64:
// elsewhere the keywords stand for their 32-bit twins.
int NativeFolder(const FolderKeyword &keyword, std::string &folder, bool &redirectionOff);

// Loads the shell folder library now (it is kept), so that a later lookup made while the file
// system redirection is off does not try the native folder's 64-bit one.
void PreloadShellFolderLibrary();
