// The mark of a file's content that tells a rewrite which kept its size and write time: on the
// NT family the change time its file system keeps, which SetFileTime (the call installers give
// a file its build time with) cannot set back, read for a whole folder in one listing; where no
// change time is kept (the 9x family, FAT), the digest of the file's bytes.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class CContentMarks {
public:
    // Lists the change times of the folder's entries, where the system keeps them.
    explicit CContentMarks(const std::string &folder);

    // "changed:" and the change time, or "sha256:" and the digest; empty, with the system's
    // error, when neither could be had.
    std::string MarkOf(const std::string &name, DWORD &error) const;

private:
    std::string folder_;
    // Name and change time, in name order.
    std::vector<std::pair<std::string, LONGLONG>> changeTimes_;
};
