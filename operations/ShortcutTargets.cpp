// The targets read so far in a run, each kept with the size and write time its file had, and
// the one apartment a search reads its files through.
#include "ShortcutTargets.h"

#include <cstring>

#include "DebugTrace.h"
#include "PathText.h"
#include "ShellLinkReader.h"

namespace {

// The file's reading as the log has always shown it; the target is read only from a file
// the object could load.
HRESULT ReadWith(CShellLinkReader &reader, const char *shortcutPath, char target[MAX_PATH],
                 bool &loaded)
{
    HRESULT result = reader.Load(shortcutPath);
    if (FAILED(result))
        return result;
    loaded = true;
    result = reader.GetPath(target);
    DebugTrace("Found target:%s from %s", target, shortcutPath);
    return result;
}

}  // namespace

CShortcutTargets::CShortcutTargets() : searchThread_(0), searching_(false) {}

CShortcutTargets::~CShortcutTargets() {}

HRESULT CShortcutTargets::Read(const char *shortcutPath, char target[MAX_PATH])
{
    target[0] = '\0';
    // Taken before the file is read: a change made while it is read then shows next time.
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool stamped = GetFileAttributesExA(shortcutPath, GetFileExInfoStandard, &data) != FALSE;
    FileStamp stamp = {data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime};

    std::string key = FoldedCase(shortcutPath);
    std::map<std::string, Reading>::iterator known = readings_.find(key);
    if (known != readings_.end()) {
        const Reading &reading = known->second;
        if (stamped && reading.path == shortcutPath &&
            reading.stamp.sizeHigh == stamp.sizeHigh && reading.stamp.sizeLow == stamp.sizeLow &&
            CompareFileTime(&reading.stamp.written, &stamp.written) == 0) {
            strncpy(target, reading.target.c_str(), MAX_PATH - 1);
            target[MAX_PATH - 1] = '\0';
            DebugTrace("Found target:%s from %s", target, shortcutPath);
            return reading.result;
        }
        readings_.erase(known);
    }

    bool loaded = false;
    HRESULT result;
    if (searching_ && searchThread_ == GetCurrentThreadId()) {
        if (!searchReader_)
            searchReader_.reset(new CShellLinkReader);
        result = ReadWith(*searchReader_, shortcutPath, target, loaded);
        // One that could not be made is tried again at the next file, as it was for each file.
        if (FAILED(searchReader_->Failure()))
            searchReader_.reset();
    } else {
        CShellLinkReader reader;
        result = ReadWith(reader, shortcutPath, target, loaded);
    }
    // A file that could not be loaded may be readable later (it was in use, say): not kept.
    if (loaded && stamped)
        readings_[key] = Reading{shortcutPath, stamp, result, target};
    return result;
}

void CShortcutTargets::Forget(const std::string &path)
{
    readings_.erase(FoldedCase(path.c_str()));
}

CShortcutSearchReads::CShortcutSearchReads(CShortcutTargets &targets)
    : targets_(targets),
      opened_(!targets.searching_)
{
    if (opened_) {
        targets_.searching_ = true;
        targets_.searchThread_ = GetCurrentThreadId();
    }
}

CShortcutSearchReads::~CShortcutSearchReads()
{
    if (opened_) {
        // The apartment is left on the thread that entered it, before the search returns.
        targets_.searchReader_.reset();
        targets_.searching_ = false;
    }
}
