// The backup of one run, saved item by item as the run removes.
#include "RunBackup.h"

#include <algorithm>
#include <vector>

#include "BackupFolderPlace.h"
#include "BackupFolderRights.h"
#include "CodePageNames.h"
#include "ComparablePaths.h"
#include "CanonicalPath.h"
#include "ContentHash.h"
#include "FinalPath.h"
#include "OwnedHandles.h"
#include "ProtectedFolders.h"
#include "RegistryExport.h"
#include "RegistryFileReader.h"
#include "UninstallOperations.h"
#include "WholeFile.h"
#include "WideRegistryExport.h"

const char kRegistryFile[] = "registry.reg";
const char kRegistry64File[] = "registry64.reg";
const char kRegistryUnicodeFile[] = "registry-unicode.reg";
const char kRegistry64UnicodeFile[] = "registry64-unicode.reg";
const char kIniEntriesFile[] = "ini-entries.ini";

namespace {

// What a junction or symbolic link keeps is no data a copy can hold, and under Wine not even
// its target can be made again: so it stays, as anything the backup cannot keep.
const char kLinkNotSaved[] = "not saved: a link, which the backup cannot keep";

// Another user's hive, loaded for the run under a name of the run's own, is gone again when
// restore comes: a key of it could be written back nowhere.
const char kOtherHiveNotSaved[] = "not saved: a key of another user's hive, which restore "
                                  "could not reach";

std::string ErrorText(DWORD error)
{
    return "error " + std::to_string(error);
}

std::string Now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
              now.wHour, now.wMinute, now.wSecond);
    return text;
}

// Every file's bytes below the folder, links not followed.
unsigned long long TreeBytes(const std::string &folder)
{
    unsigned long long bytes = 0;
    std::vector<WIN32_FIND_DATAA> entries;
    ListFolder(folder, entries);
    for (const WIN32_FIND_DATAA &entry : entries) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            bytes += TreeBytes(JoinPath(folder, entry.cFileName));
        else
            bytes += (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) |
                     entry.nFileSizeLow;
    }
    return bytes;
}

// The folder above; empty for a drive root ("C:\\") or a share root ("\\\\server\\share").
std::string ParentFolder(const std::string &path)
{
    std::string folder = WithoutTrailingSeparators(path);
    size_t separator = folder.find_last_of('\\');
    // A separator left at the end is a root's.
    if (separator == std::string::npos || separator + 1 == folder.size() ||
        (folder.size() == 2 && folder[1] == ':'))
        return std::string();
    if (folder.compare(0, 2, "\\\\") == 0) {
        size_t share = folder.find('\\', 2);
        if (share == std::string::npos || folder.find('\\', share + 1) == std::string::npos)
            return std::string();
    }
    std::string above = folder.substr(0, separator);
    return above.size() == 2 && above[1] == ':' ? above + "\\" : above;
}

bool PathExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegistryKind(ManifestKind kind)
{
    return kind == kManifestKey || kind == kManifestValue || kind == kManifestKey64 ||
           kind == kManifestValue64;
}

bool IsPathKind(ManifestKind kind)
{
    return kind == kManifestFile || kind == kManifestShortcut || kind == kManifestFolder ||
           kind == kManifestLink;
}

}  // namespace

std::string DescribeBackupContent(size_t files, unsigned long long bytes, size_t keys,
                                  size_t values)
{
    return std::to_string(files) + (files == 1 ? " file (" : " files (") +
           std::to_string(bytes) + (bytes == 1 ? " byte), " : " bytes), ") +
           std::to_string(keys) + (keys == 1 ? " key and " : " keys and ") +
           std::to_string(values) + (values == 1 ? " value" : " values");
}

CRunBackup::CRunBackup()
    : nextItem_(1), openItem_(0), journalFlushes_(GetTickCount()),
      registryStarted_{false, false, false, false}
{
}

std::string FinalForm(const std::string &full)
{
    std::string existing = full;
    std::string rest;
    while (GetFileAttributesA(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string above = ParentFolder(existing);
        if (above.empty())
            return std::string();
        rest = existing.substr(existing.find_last_of('\\')) + rest;
        existing = WithoutTrailingSeparators(above);
    }
    std::string reached;
    if (!FinalPathOf(RealSystemCalls(), existing, reached))
        return std::string();
    return WithoutTrailingSeparators(reached) + rest;
}

bool CRunBackup::Open(const std::string &folder, const std::string &scriptPath,
                      const CProtectedFolders &protectedFolders, std::string &why)
{
    std::string full = WithoutTrailingSeparators(FullLongPath(folder));
    for (const std::string &form : {full, FinalForm(full)}) {
        std::string canonical;
        if (form.empty() || CanonicalPath(form, canonical) != kPathFull)
            continue;
        std::string met = protectedFolders.Met(canonical);
        if (!met.empty()) {
            why = "the backup folder " + full +
                  (form == full ? "" : ", which leads to " + form + ",") +
                  " is or holds the protected folder " + met + "; name a folder of its own";
            return false;
        }
    }
    std::string place = BackupPlaceRefusal(full, FinalForm(full));
    if (!place.empty()) {
        why = place;
        return false;
    }
    return Open(folder, scriptPath, why);
}

bool CRunBackup::Open(const std::string &folder, const std::string &scriptPath,
                      std::string &why)
{
    std::string full = WithoutTrailingSeparators(FullLongPath(folder));
    DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = "the backup folder " + full + " is a file";
        return false;
    }
    std::vector<WIN32_FIND_DATAA> entries;
    // An empty drive root lists nothing at all, not even "." and "..".
    if (attributes != INVALID_FILE_ATTRIBUTES && !ListFolder(full, entries) &&
        GetLastError() != ERROR_FILE_NOT_FOUND) {
        why = "the backup folder " + full + " cannot be listed (" + ErrorText(GetLastError()) +
              ")";
        return false;
    }
    if (!entries.empty()) {
        why = "the backup folder " + full + " is not empty; name a new or empty folder";
        return false;
    }
    // An empty folder someone else may write could hold anything by the time restore reads
    // it; a new one is made the administrators' alone.
    std::string writer = attributes != INVALID_FILE_ATTRIBUTES ? BackupPartWriter(full, true)
                                                               : std::string();
    if (!writer.empty()) {
        why = "the backup folder " + full + " may be written by " + writer +
              ", who has no administrator rights; name a new folder";
        return false;
    }
    DWORD made = ERROR_SUCCESS;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        made = MakeAdministratorsFolders(full);
    }
    if (made != ERROR_SUCCESS) {
        why = "the backup folder " + full + " cannot be made (" + ErrorText(made) + ")";
        return false;
    }
    folder_ = full;
    comparableFolder_ = ComparablePath(full);
    std::string reached;
    if (FinalPathOf(RealSystemCalls(), full, reached) &&
        ComparablePath(reached) != comparableFolder_)
        comparableFinalFolder_ = ComparablePath(reached);
    if (!Append(kManifestName, ManifestHeader(scriptPath, Now(), GetPlatformId()))) {
        why = "the manifest cannot be written in " + full + " (" + ErrorText(GetLastError()) +
              ")";
        return false;
    }
    return true;
}

bool CRunBackup::Journal(ManifestKind kind, const std::string &target,
                         const std::string &detail, const std::string &place,
                         const std::string &hash)
{
    JournalEntry entry;
    entry.item.number = CurrentItem();
    entry.item.kind = kind;
    entry.item.target = target;
    entry.item.detail = detail;
    entry.item.saved = place;
    entry.hash = hash;
    if (!Append(kJournalName, JournalLine(entry) + "\r\n"))
        return false;
    return !journalFlushes_.Written(GetTickCount()) || FlushJournal();
}

bool CRunBackup::FlushJournal()
{
    std::map<std::string, COwnedHandle>::iterator journal = appendFiles_.find(kJournalName);
    if (journal == appendFiles_.end() || !FlushFileBuffers(journal->second.Get()))
        return false;
    journalFlushes_.Flushed(GetTickCount());
    return true;
}

bool CRunBackup::Append(const std::string &name, const std::string &bytes, bool flush)
{
    // Each file is opened at its first append and held to the end of the run: every line still
    // reaches the system as its item ends, without an open and a close for each.
    COwnedHandle &file = appendFiles_[name];
    if (!file.Valid()) {
        file = COwnedHandle(CreateFileA(JoinPath(folder_, name).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return false;
        // Only this handle writes the file while the run lasts, so each write leaves it at the
        // end for the next: one seek at the open, not one for every line.
        if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR) {
            file.Close();
            return false;
        }
    }
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size() && (!flush || FlushFileBuffers(file.Get()));
}

unsigned long CRunBackup::CurrentItem()
{
    if (openItem_ == 0)
        openItem_ = nextItem_++;
    return openItem_;
}

void CRunBackup::NoteSaved(const std::string &place)
{
    if (openFirstPlace_.empty())
        openFirstPlace_ = place;
}

bool CRunBackup::IsInsideBackup(const std::string &path) const
{
    return IsComparableInsideBackup(ComparablePath(path));
}

bool CRunBackup::IsComparableInsideBackup(const std::string &comparable) const
{
    return IsInside(comparable, comparableFolder_) ||
           (!comparableFinalFolder_.empty() && IsInside(comparable, comparableFinalFolder_));
}

bool CRunBackup::HoldsBackup(const std::string &path) const
{
    std::string comparable = ComparablePath(path);
    return IsInside(comparableFolder_, comparable) ||
           (!comparableFinalFolder_.empty() && IsInside(comparableFinalFolder_, comparable));
}

DWORD CRunBackup::MakeCopyFolders(const std::string &place, const std::string &original)
{
    // The backup folder was empty when the run began and only the run writes to it: a folder it
    // made is there, and the files of one folder need not ask.
    std::string folded = FoldedCase(place);
    if (madePlaces_.count(folded) != 0)
        return ERROR_SUCCESS;
    std::string copy = JoinPath(folder_, place);
    if (GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
        madePlaces_.insert(folded);
        return ERROR_SUCCESS;
    }
    std::string originalAbove = ParentFolder(original);
    // A drive or share root is never removed: its copy is a plain folder without a stamp.
    if (originalAbove.empty())
        return MakeFolders(copy);
    DWORD made = MakeCopyFolders(place.substr(0, place.find_last_of('\\')), originalAbove);
    if (made != ERROR_SUCCESS)
        return made;
    if (!CreateDirectoryA(copy.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    madePlaces_.insert(folded);
    PathStamp stamp;
    if (ReadStamp(original, stamp))
        stamps_[folded] = stamp;
    return ERROR_SUCCESS;
}

SaveAnswer CRunBackup::SaveFile(const std::string &path)
{
    std::string full = FullLongPath(path);
    if (IsComparableInsideBackup(FoldedCase(WithoutTrailingSeparators(full))))
        return {false, "not saved: inside the backup folder"};
    // The copy's own open tells what the file is, where the system can open a link as itself:
    // a look by name first would cost a lookup of every folder on the way once more. Where that
    // open fails, the look by name says whether anything is there and what.
    COwnedHandle source;
    PathStamp stamp;
    DWORD attributes = OpenBackupSource(path, source, stamp) == ERROR_SUCCESS
                           ? stamp.attributes
                           : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {true, ""};
    std::string place;
    if (!BackupPlaceOfFull(full, place))
        return {false, "not saved: the backup cannot name " + path};
    CurrentItem();
    std::string foldedPlace = FoldedCase(place);
    // A file queued for the restart is still there when a later item names it again.
    if (savedPlaces_.count(foldedPlace) != 0) {
        NoteSaved(place);
        return {true, ""};
    }
    DWORD result = MakeCopyFolders(place.substr(0, place.find_last_of('\\')), ParentFolder(full));
    unsigned long long bytes = 0;
    // The digest of what was written, taken as it was written: the copy is not read again.
    CSha256 digest;
    bool plainFile = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (result == ERROR_SUCCESS && source.Valid() && plainFile)
        result = CopyBackupSource(source.Get(), stamp, JoinPath(folder_, place),
                                  RealSystemCalls(), copyBuffer_, bytes, digest);
    else if (result == ERROR_SUCCESS)
        result = CopyFileWithStamp(path, attributes, JoinPath(folder_, place), false,
                                   RealSystemCalls(), &bytes, &digest);
    source.Close();
    if (result == ERROR_NOT_SUPPORTED)
        return {false, kLinkNotSaved};
    if (result != ERROR_SUCCESS)
        return {false, "not saved, " + ErrorText(result)};
    std::string hash = digest.HexDigest();
    contentHashes_[place] = hash;
    if (!Journal(kManifestFile, path, "", place, hash))
        return {false, "not saved, the journal cannot be written (" +
                           ErrorText(GetLastError()) + ")"};
    savedPlaces_.insert(foldedPlace);
    NoteSaved(place);
    ++totals_.files;
    totals_.fileBytes += bytes;
    return {true, ""};
}

SaveAnswer CRunBackup::SaveFolder(const std::string &path)
{
    if (IsInsideBackup(path) || HoldsBackup(path))
        return {false, "not saved: it holds the backup folder"};
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {true, ""};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {false, kLinkNotSaved};
    std::string place;
    if (!BackupPlace(path, place))
        return {false, "not saved: the backup cannot name " + path};
    CurrentItem();
    DWORD made = MakeCopyFolders(place, WithoutTrailingSeparators(FullLongPath(path)));
    if (made != ERROR_SUCCESS)
        return {false, "not saved, " + ErrorText(made)};
    if (!Journal(kManifestFolder, path, "", place, ""))
        return {false, "not saved, the journal cannot be written (" +
                           ErrorText(GetLastError()) + ")"};
    removedFolders_.insert(FoldedCase(place));
    NoteSaved(place);
    return {true, ""};
}

SaveAnswer CRunBackup::SaveLink(const std::string &path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {true, ""};
    return {false, kLinkNotSaved};
}

SaveAnswer CRunBackup::SaveRegistryText(bool view64, bool unicode,
                                        const std::string &description,
                                        const std::string &text, const ManifestItem &saved)
{
    const char *file = unicode ? (view64 ? kRegistry64UnicodeFile : kRegistryUnicodeFile)
                               : (view64 ? kRegistry64File : kRegistryFile);
    bool &started = registryStarted_[(unicode ? 2 : 0) + (view64 ? 1 : 0)];
    std::string bytes;
    if (!started)
        bytes = unicode ? kUnicodeRegeditHeader : kRegeditHeader;
    std::string block =
        BlockComment(CurrentItem(), unicode ? CodePageToUtf8(description) : description) + text;
    // The digest is of the block as restore will read it back.
    std::vector<SavedBlock> blocks;
    std::string error;
    if (!ReadRegistryFile((unicode ? kUnicodeRegeditHeader : kRegeditHeader) + block, blocks,
                          error, unicode) ||
        blocks.size() != 1)
        return {false, "not saved: the registry text reads back otherwise (" + error + ")"};
    bytes += block;
    if (unicode && !UnicodeFileBytes(std::string(bytes), !started, bytes))
        return {false, "not saved, " + ErrorText(ERROR_NO_UNICODE_TRANSLATION)};
    if (!Append(file, bytes))
        return {false, "not saved, " + ErrorText(GetLastError())};
    started = true;
    std::string hash = BlockContentHash(blocks[0]);
    contentHashes_[BlockPlace(file, CurrentItem())] = hash;
    ManifestKind kind = saved.kind;
    kind.view64 = view64;
    if (!Journal(kind, saved.target, saved.detail, file, hash))
        return {false, "not saved, the journal cannot be written (" +
                           ErrorText(GetLastError()) + ")"};
    NoteSaved(file);
    return {true, ""};
}

SaveAnswer CRunBackup::SaveKey(HKEY root, const std::string &subKey, bool view64)
{
    if (RootKeyName(root).empty())
        return {false, kOtherHiveNotSaved};
    REGSAM view = view64 ? KEY_WOW64_64KEY : 0;
    // The REGEDIT4 text holds code page text only: a tree holding any other is read with the
    // wide calls into a Unicode file of its own, and what is all code page text stays as it was.
    bool unicode = KeyHoldsTextBeyondCodePage(root, subKey, view);
    std::string text;
    RegistryCounts counts;
    DWORD exported = unicode ? ExportKeyTreeWide(root, subKey, view, text, counts)
                             : ExportKeyTree(root, subKey, view, text, counts);
    if (exported == ERROR_FILE_NOT_FOUND)
        return {true, ""};
    if (exported != ERROR_SUCCESS)
        return {false, "not saved, " + ErrorText(exported)};
    ManifestItem saved;
    saved.kind = kManifestKey;
    saved.target = RootKeyName(root) + "\\" + TidyKeyPath(subKey);
    SaveAnswer answer = SaveRegistryText(view64, unicode, "key " + saved.target, text, saved);
    if (answer.proceed) {
        totals_.keys += counts.keys;
        totals_.values += counts.values;
    }
    return answer;
}

SaveAnswer CRunBackup::SaveValue(HKEY root, const std::string &subKey, const std::string &name,
                                 bool view64)
{
    if (RootKeyName(root).empty())
        return {false, kOtherHiveNotSaved};
    REGSAM view = view64 ? KEY_WOW64_64KEY : 0;
    bool unicode = ValueHoldsTextBeyondCodePage(root, subKey, name, view);
    std::string text;
    DWORD exported = unicode ? ExportValueWide(root, subKey, name, view, text)
                             : ExportValue(root, subKey, name, view, text);
    if (exported == ERROR_FILE_NOT_FOUND)
        return {true, ""};
    if (exported != ERROR_SUCCESS)
        return {false, "not saved, " + ErrorText(exported)};
    ManifestItem saved;
    saved.kind = kManifestValue;
    saved.target = RootKeyName(root) + "\\" + TidyKeyPath(subKey);
    saved.detail = name;
    SaveAnswer answer = SaveRegistryText(
        view64, unicode, "value \"" + name + "\" of " + saved.target, text, saved);
    if (answer.proceed)
        ++totals_.values;
    return answer;
}

SaveAnswer CRunBackup::SaveIniEntry(const std::string &file, const std::string &section,
                                    const std::string &key)
{
    // The longest line the profile calls read; an absent entry gives the marker back.
    static const char kAbsent[] = "\x01";
    std::vector<char> value(32768);
    GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, value.data(),
                             static_cast<DWORD>(value.size()), file.c_str());
    if (std::string(value.data()) == kAbsent)
        return {true, ""};
    CurrentItem();
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.data(),
                                    JoinPath(folder_, kIniEntriesFile).c_str()))
        return {false, "not saved, " + ErrorText(GetLastError())};
    NoteSaved(kIniEntriesFile);
    return {true, ""};
}

void CRunBackup::EndItem(ManifestKind kind, const std::string &target, const std::string &detail,
                         ManifestOutcome outcome, const std::string &reason)
{
    ManifestItem item;
    bool saved = !openFirstPlace_.empty();
    item.number = CurrentItem();
    item.kind = kind;
    item.target = target;
    item.detail = detail;
    item.outcome = outcome;
    item.reason = reason;
    if (saved && IsPathKind(kind)) {
        // The folder of a tree or a search stands for all that was saved below it; a target
        // named in another form than the one saved (a marked file) by what was saved first.
        std::string place;
        bool named = BackupPlace(target, place) && PathExists(JoinPath(folder_, place));
        item.saved = named ? place : openFirstPlace_;
    } else if (saved && IsRegistryKind(kind)) {
        // Where it was saved tells its view: an item of the 64-bit view on a Windows with one
        // registry was saved, and acted, as any other.
        item.saved = openFirstPlace_;
        bool view64 = openFirstPlace_ == kRegistry64File ||
                      openFirstPlace_ == kRegistry64UnicodeFile;
        bool isKey = kind == kManifestKey || kind == kManifestKey64;
        item.kind = isKey ? (view64 ? kManifestKey64 : kManifestKey)
                          : (view64 ? kManifestValue64 : kManifestValue);
    } else if (saved && kind == kManifestIniEntry) {
        item.saved = kIniEntriesFile;
    }
    Append(kManifestName, ManifestLine(item) + "\r\n");
    // A group that fell due goes now, not with the next save: the next item may save nothing
    // for a long while (a tool the run waits for).
    if (journalFlushes_.Due(GetTickCount()))
        FlushJournal();
    openItem_ = 0;
    openFirstPlace_.clear();
}

BackupTotals CRunBackup::Finish()
{
    // Deepest first: giving a folder its times must come after everything inside it is made.
    std::vector<std::string> places(removedFolders_.begin(), removedFolders_.end());
    std::sort(places.begin(), places.end(), [](const std::string &a, const std::string &b) {
        return a.size() > b.size();
    });
    for (const std::string &place : places) {
        std::map<std::string, PathStamp>::const_iterator stamp = stamps_.find(place);
        if (stamp != stamps_.end())
            ApplyFolderStamp(JoinPath(folder_, place), stamp->second);
    }
    std::string ending = "\r\nsaved\t" +
                         DescribeBackupContent(totals_.files, totals_.fileBytes, totals_.keys,
                                               totals_.values) +
                         "\r\n";
    for (const auto &content : contentHashes_)
        ending += ContentLine(content.first, content.second) + "\r\n";
    Append(kManifestName, ending);
    // The seal covers every byte before it, as written.
    std::string manifest;
    bool sealed = ReadWholeFile(JoinPath(folder_, kManifestName), manifest) &&
                  Append(kManifestName, SealLine(manifest) + "\r\n", true);
    // Held open for the run's appends, the files are closed before the journal can go.
    appendFiles_.clear();
    if (sealed)
        DeleteFileA(JoinPath(folder_, kJournalName).c_str());
    totals_.folderBytes = TreeBytes(folder_);
    return totals_;
}
