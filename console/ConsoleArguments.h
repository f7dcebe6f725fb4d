// The console companion's command line: which command, which script, which log file.
#pragma once

#include <string>
#include <vector>

enum ConsoleCommand {
    kCommandNone,
    kCommandHelp,
    kCommandCheck,
    kCommandPreview,
    kCommandRun,
    kCommandRestore,
    kCommandDetect,
    kCommandSnapshot,
    kCommandDraft,
};

// Exit code of a command line the program cannot use, as the Windows installer reports one.
const int kExitBadCommandLine = 1639;

struct ConsoleArguments {
    ConsoleCommand command = kCommandNone;
    // As given; empty means config.xml beside the program.
    std::string scriptPath;
    // --log FILE (or /log FILE, /l*v FILE); empty means no diagnostic log.
    std::string logPath;
    // --all-users: the per-user items act for every user profile as well.
    bool allUsers = false;
    // run's --backup DIR, or the folder restore reads; empty means no backup.
    std::string backupPath;
    // restore's --force: what exists is overwritten.
    bool force = false;
    // restore's --trust-backup: the caller vouches for a backup folder someone without
    // administrator rights could have written.
    bool trustBackup = false;
    // --json: one JSON document on standard output in place of the text.
    bool json = false;
    // --strict (check only): notes count as problems too.
    bool strict = false;
    // snapshot's FILE; draft's BEFORE and AFTER.
    std::vector<std::string> snapshotPaths;
    // draft's --noise NOISE: a snapshot taken without installing, whose changes are left out.
    std::string noisePath;
    // draft's --out FILE; empty means standard output.
    std::string outPath;
    // Why the command line cannot be used; empty when it can.
    std::string error;
};

// Reads the arguments after the program name.
ConsoleArguments ParseConsoleArguments(int count, const char *const *arguments);

// The text --help prints, and its first line, printed with every refused command line.
const char *ConsoleUsageText();
const char *ConsoleUsageLine();
