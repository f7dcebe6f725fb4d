// A snapshot read line by line, never held whole.
#include "SnapshotReader.h"

#include <cstdlib>
#include <vector>

#include "SnapshotLines.h"

// Reads a snapshot in one forward pass and checks it on the way. Open must succeed before Next is
// called; it takes the header and leaves the first line after it in pending_, where Next starts.
// Next returns one entry per call, keeping only the previous one to check the order, and counts
// entries and errors to compare with the closing line. Failures go through Fail, whose message
// then makes Next refuse to go on, so after a false the caller tells the end from an error by Done
// or Error.
int CompareSnapshotEntries(const SnapshotEntry &left, const SnapshotEntry &right)
{
    if (left.section != right.section)
        return left.section < right.section ? -1 : 1;
    return CompareEntries(left.path, left.name, right.path, right.name);
}

CSnapshotReader::CSnapshotReader(const std::string &path, const char *label)
    : path_(path), label_(label)
{
}

CSnapshotReader::~CSnapshotReader()
{
    // file_ stays null until Open has opened the file, so a reader that was never opened has
    // nothing to close.
    if (file_ != nullptr)
        fclose(file_);
}

// Returns false so that callers can set the message and leave in one statement.
bool CSnapshotReader::Fail(const std::string &why)
{
    char where[32];
    snprintf(where, sizeof where, "%llu", lineNumber_);
    error_ = std::string(label_) + " (" + path_ + "), line " + where + ": " + why;
    return false;
}

bool CSnapshotReader::ReadLine(std::string &line)
{
    line.clear();
    char buffer[4096];
    // fgets delivers a line longer than the buffer in pieces of up to 4095 bytes, which are joined
    // until one ends in a newline.
    while (fgets(buffer, sizeof buffer, file_) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            ++lineNumber_;
            return true;
        }
    }
    // A last line without its end is as truncated as a missing one.
    ++lineNumber_;
    return false;
}

bool CSnapshotReader::Open()
{
    // Binary mode keeps the bytes as they were written, with no translation of line ends.
    file_ = fopen(path_.c_str(), "rb");
    if (file_ == nullptr) {
        error_ = std::string(label_) + ": cannot open " + path_;
        return false;
    }
    std::string line;
    if (!ReadLine(line) || line != kSnapshotFormatLine)
        return Fail(std::string("not a snapshot file (it does not start with \"") +
                    kSnapshotFormatLine + "\")");
    // The three lines are required in this order.
    const char *const keys[] = {"machine", "time", "system"};
    for (const char *key : keys) {
        if (!ReadLine(line))
            return Fail("the file ends within its header: it is truncated");
        std::vector<std::string> fields = SplitFields(line);
        if (fields[0] != key || fields.size() < 2)
            return Fail(std::string("the header has no \"") + key + "\" line");
        if (fields[0] == std::string("machine")) {
            if (!UnescapedField(fields[1], machine_))
                return Fail("the machine's name is malformed");
        } else if (fields[0] == std::string("time")) {
            time_ = fields[1];
            timeText_ = fields.size() > 2 ? fields[2] : fields[1];
            // Times compare as text, which matches their numeric order only when they have equal
            // length.
            if (time_.size() != 16)
                return Fail("the time is malformed");
        } else {
            // Skips "system" and its tab, 7 characters, and keeps both remaining fields together,
            // such as "nt" and "wow64" with the tab between them.
            system_ = line.substr(7);
        }
    }
    for (;;) {
        if (!ReadLine(line))
            return Fail("the file ends within its header: it is truncated");
        if (line.compare(0, 5, "user\t") != 0)
            break;
        SnapshotUser user;
        if (!ParsedUserLine(line, user))
            return Fail("a malformed \"user\" line");
        users_.push_back(user);
    }
    // This line belongs to the entries, or is already the closing line, and cannot be read again
    // from the stream, so it is kept for the first call of Next.
    pending_ = line;
    havePending_ = true;
    return true;
}

bool CSnapshotReader::Next(SnapshotEntry &entry)
{
    if (done_ || !error_.empty())
        return false;
    std::string line;
    for (;;) {
        if (havePending_) {
            line = pending_;
            havePending_ = false;
        } else if (!ReadLine(line)) {
            return Fail("the file ends without its \"end\" line: it is truncated");
        }
        std::vector<std::string> fields = SplitFields(line);
        // Error lines are counted but neither returned nor checked for order.
        if (fields[0] == "error") {
            ++errors_;
            continue;
        }
        if (fields[0] == "end") {
            // Both totals must match, so a file that lost whole lines in the middle is rejected
            // too.
            if (fields.size() != 3 ||
                strtoull(fields[1].c_str(), nullptr, 10) != entries_ ||
                strtoul(fields[2].c_str(), nullptr, 10) != errors_)
                return Fail("the \"end\" line does not count what the file holds");
            done_ = true;
            return false;
        }
        size_t section = SnapshotSectionIndex(fields[0]);
        if (section == kSnapshotSectionCount || fields.size() < 3)
            return Fail("\"" + fields[0] + "\" is no entry of a snapshot");
        entry.section = section;
        if (!UnescapedField(fields[1], entry.path) || !UnescapedField(fields[2], entry.name))
            return Fail("a malformed escape");
        // The 3 stands for the tabs after the first three fields. For "reg", "HKLM" and "=x" the
        // rest starts at 3+4+2+3 = 12. A line with just those fields is 11 long, so its rest is
        // empty.
        size_t restStart = fields[0].size() + fields[1].size() + fields[2].size() + 3;
        entry.rest = restStart <= line.size() ? line.substr(restStart) : std::string();
        // Only a step backwards fails; two entries that compare equal are both let through.
        if (havePrevious_ && CompareSnapshotEntries(previous_, entry) > 0)
            return Fail("the entries are out of order");
        ++entries_;
        previous_ = entry;
        havePrevious_ = true;
        return true;
    }
}
