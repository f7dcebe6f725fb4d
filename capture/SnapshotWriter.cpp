// Writing a snapshot's lines, its error list and its progress line.
#include "SnapshotWriter.h"

#include "SnapshotLines.h"

namespace {

// Progress shows after a second, then at most four times a second, so that the console itself
// costs the walk nothing worth measuring.
const DWORD kProgressDelay = 1000;
const DWORD kProgressInterval = 250;
const size_t kProgressPathRoom = 60;

}  // namespace

CSnapshotWriter::CSnapshotWriter(FILE *out, FILE *progress)
    : out_(out), progress_(progress), started_(GetTickCount())
{
}

void CSnapshotWriter::Entry(const char *section, const std::string &path,
                            const std::string &name, const std::string &rest)
{
    std::string line = section;
    line += '\t';
    line += EscapedField(path);
    line += '\t';
    line += EscapedField(name);
    // An empty rest adds no tab, so such a line ends after its third field.
    if (!rest.empty()) {
        line += '\t';
        line += rest;
    }
    line += '\n';
    fputs(line.c_str(), out_);
    ++entries_;
    // The clock is read only at every 256th entry (256, 512 and so on), which keeps the cost per
    // entry to a mask and a compare.
    if (progress_ != nullptr && (entries_ & 0xff) == 0)
        ShowProgress(path);
}

void CSnapshotWriter::Error(const char *section, const std::string &path, DWORD code)
{
    // Counted before the limit is tested, so the closing line includes the errors that are not
    // listed.
    ++errorCount_;
    if (errorLines_.size() >= kListedErrorsMax)
        return;
    char number[16];
    snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(code));
    errorLines_.push_back(std::string("error\t") + section + "\t" + EscapedField(path) + "\t" +
                          number + "\n");
}

void CSnapshotWriter::Raw(const std::string &line)
{
    fputs(line.c_str(), out_);
    fputc('\n', out_);
}

void CSnapshotWriter::ShowProgress(const std::string &path)
{
    DWORD now = GetTickCount();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000300 is
    // 0x400, or 1024 ms, which passes the delay.
    if (now - started_ < kProgressDelay || (shown_ && now - lastShown_ < kProgressInterval))
        return;
    std::string shortPath = path.size() > kProgressPathRoom
                                ? "..." + path.substr(path.size() - kProgressPathRoom)
                                : path;
    // The carriage return rewrites the same console line, and padding to 63 columns ("..." and 60
    // characters) wipes what a longer path left there.
    fprintf(progress_, "\rsnapshot: %llu entries, %-*s", entries_,
            static_cast<int>(kProgressPathRoom + 3), shortPath.c_str());
    fflush(progress_);
    lastShown_ = now;
    shown_ = true;
}

bool CSnapshotWriter::Finish()
{
    for (const std::string &line : errorLines_)
        fputs(line.c_str(), out_);
    fprintf(out_, "end\t%llu\t%lu\n", entries_, errorCount_);
    if (progress_ != nullptr && shown_)
        fprintf(progress_, "\rsnapshot: %llu entries, %lu not readable%*s\n", entries_,
                errorCount_, static_cast<int>(kProgressPathRoom), "");
    // The writes above go unchecked one by one; the stream's error flag remembers an earlier
    // failure, and the flush brings out one still waiting in the buffer.
    return fflush(out_) == 0 && ferror(out_) == 0;
}
