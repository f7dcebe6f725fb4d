// Reads the diagnostic log as it grows: the messages written since the last look.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CLogFollower {
public:
    // Follows the file from its present end.
    explicit CLogFollower(const std::string &path);

    // The complete messages appended since the last call, without their time and process
    // prefix and without the line break.
    std::vector<std::string> NewMessages();

private:
    std::string path_;
    LONGLONG offset_;
    std::string partial_;
};
