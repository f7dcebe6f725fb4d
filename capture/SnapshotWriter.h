// The one place a snapshot's lines are written: counts its entries, keeps the list of what
// could not be read, and shows a progress line once a walk has taken more than a second.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

class CSnapshotWriter {
public:
    // progress is where the progress line goes (standard error), or null for none.
    CSnapshotWriter(FILE *out, FILE *progress);
    CSnapshotWriter(const CSnapshotWriter &) = delete;
    CSnapshotWriter &operator=(const CSnapshotWriter &) = delete;

    // One entry: section, path and name escaped here, the rest already in field form.
    void Entry(const char *section, const std::string &path, const std::string &name,
               const std::string &rest);
    // What could not be read, and the system's error number.
    void Error(const char *section, const std::string &path, DWORD code);
    // A header line, written as it is.
    void Raw(const std::string &line);
    // The errors listed and the closing line a reader takes as proof the file is whole; false
    // when the output failed somewhere.
    bool Finish();

    unsigned long long Entries() const { return entries_; }
    unsigned long Errors() const { return errorCount_; }

private:
    void ShowProgress(const std::string &path);

    FILE *out_;
    FILE *progress_;
    unsigned long long entries_ = 0;
    unsigned long errorCount_ = 0;
    // Only the first errors are listed, so a drive that refuses everything cannot fill memory;
    // the count stays exact.
    std::vector<std::string> errorLines_;
    DWORD started_;
    DWORD lastShown_ = 0;
    bool shown_ = false;
};

// How many errors a snapshot lists at most.
const size_t kListedErrorsMax = 1000;
