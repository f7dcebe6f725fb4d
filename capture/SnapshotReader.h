// Reading a snapshot file as a sorted stream: its header first, then one entry at a time, each
// checked to come after the one before, and the closing line checked against what was read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "SnapshotUsers.h"

struct SnapshotEntry {
    size_t section = 0;
    std::string path;
    std::string name;
    // The fields after the name, still escaped, tab-separated.
    std::string rest;
};

class CSnapshotReader {
public:
    // label names the file in error texts ("BEFORE").
    CSnapshotReader(const std::string &path, const char *label);
    ~CSnapshotReader();
    CSnapshotReader(const CSnapshotReader &) = delete;
    CSnapshotReader &operator=(const CSnapshotReader &) = delete;

    // Opens the file and reads its header; false with Error() when it is not a snapshot.
    bool Open();
    // The next entry; false at the end of the entries or on an error (then Error() is set).
    bool Next(SnapshotEntry &entry);
    // Whether the entries are over and the file ended whole.
    bool Done() const { return done_; }
    const std::string &Error() const { return error_; }

    const std::string &Machine() const { return machine_; }
    // The FILETIME of the header as 16 hexadecimal digits, which compare as text.
    const std::string &Time() const { return time_; }
    const std::string &TimeText() const { return timeText_; }
    const std::string &System() const { return system_; }
    unsigned long Errors() const { return errors_; }
    // The other users of a snapshot taken for every user; none otherwise.
    const std::vector<SnapshotUser> &Users() const { return users_; }

private:
    bool ReadLine(std::string &line);
    bool Fail(const std::string &why);

    std::string path_;
    const char *label_;
    FILE *file_ = nullptr;
    unsigned long long lineNumber_ = 0;
    unsigned long long entries_ = 0;
    unsigned long errors_ = 0;
    std::string machine_;
    std::string time_;
    std::string timeText_;
    std::string system_;
    std::vector<SnapshotUser> users_;
    // The first line after the header, read to tell whether it was a user's.
    std::string pending_;
    bool havePending_ = false;
    SnapshotEntry previous_;
    bool havePrevious_ = false;
    bool done_ = false;
    std::string error_;
};

// The order of two entries: by section, then by path and name.
int CompareSnapshotEntries(const SnapshotEntry &left, const SnapshotEntry &right);
