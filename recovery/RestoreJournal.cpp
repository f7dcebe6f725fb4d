// One line per file, ended by its line break: a line cut short by the stop names nothing.
#include "RestoreJournal.h"

#include <windows.h>

#include "UninstallOperations.h"
#include "WholeFile.h"

const char kRestoreJournalName[] = "restore-journal.txt";

CRestoreJournal::CRestoreJournal(const std::string &backupFolder)
    : path_(JoinPath(backupFolder, kRestoreJournalName))
{
    std::string text;
    if (!ReadWholeFile(path_, text))
        return;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
        if (end > start)
            unfinished_.insert(text.substr(start, end - start));
}

bool CRestoreJournal::Unfinished(const std::string &comparable) const
{
    return unfinished_.count(comparable) != 0;
}

void CRestoreJournal::AboutToWrite(const std::string &comparable)
{
    if (unwritable_)
        return;
    if (!file_.Valid()) {
        // Made inside the backup folder, it takes the folder's rights: the administrators'.
        // Written at its end, after what a stopped restore left (the 9x family has no right to
        // append alone).
        file_ = COwnedHandle(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_.Valid() || (SetFilePointer(file_.Get(), 0, nullptr, FILE_END) ==
                                   INVALID_SET_FILE_POINTER &&
                               GetLastError() != NO_ERROR)) {
            file_ = COwnedHandle();
            unwritable_ = true;
            return;
        }
    }
    // One write for the whole line, so that a stop leaves it whole or absent.
    std::string line = comparable + "\n";
    DWORD written = 0;
    if (!WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written,
                   nullptr) ||
        written != line.size())
        unwritable_ = true;
}

void CRestoreJournal::Ended()
{
    file_ = COwnedHandle();
    DeleteFileA(path_.c_str());
}
