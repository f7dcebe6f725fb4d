// Digests of saved content, read in pieces so a large copy needs no room of its size.
#include "ContentHash.h"

#include <windows.h>

#include <vector>

#include "OwnedHandles.h"
#include "PathText.h"
#include "RegistryExport.h"
#include "Sha256.h"

namespace {

const DWORD kPieceBytes = 64 * 1024;

// Each field with its length before it, so no two different blocks run together alike.
void AddField(CSha256 &hash, const std::string &field)
{
    // "ab" then "c" goes in as "2:ab1:c", "a" then "bc" as "1:a2:bc".
    std::string length = std::to_string(field.size()) + ":";
    hash.Add(length.data(), length.size());
    hash.Add(field.data(), field.size());
}

}  // namespace

bool FileContentHash(const std::string &path, std::string &hex)
{
    // Sharing for reading only keeps others from opening the file for writing while it is hashed;
    // if it is already open for writing, the open fails.
    COwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid())
        return false;
    CSha256 hash;
    std::vector<char> piece(kPieceBytes);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), piece.data(), kPieceBytes, &got, nullptr))
            return false;
        // A read that succeeds with no bytes is the end of the file. An empty file thus gets the
        // digest of no bytes and counts as read.
        if (got == 0)
            break;
        hash.Add(piece.data(), got);
    }
    hex = hash.HexDigest();
    return true;
}

std::string BlockContentHash(const SavedBlock &block)
{
    CSha256 hash;
    for (const SavedSection &section : block.sections) {
        AddField(hash, RootKeyName(section.root) + "\\" + section.subKey);
        // The count tells where the section's values end, so the next section's key cannot pass
        // for one more value name.
        AddField(hash, std::to_string(section.values.size()));
        for (const SavedValue &value : section.values) {
            AddField(hash, value.name);
            AddField(hash, std::to_string(value.type));
            AddField(hash, value.data);
        }
    }
    return hash.HexDigest();
}

std::string BlockPlace(const std::string &file, unsigned long item)
{
    return file + ":" + std::to_string(item);
}

bool ContentMatches(const RestoreState &state, const std::string &place, const std::string &hex)
{
    // A backup without digests passes before the map is looked at. Once digests are required, a
    // missing map or an unlisted place is refused.
    if (!state.hashesRequired)
        return true;
    if (state.contents == nullptr)
        return false;
    // The place is folded before the lookup, so the map's keys have to be folded the same way.
    std::map<std::string, std::string>::const_iterator found =
        state.contents->find(FoldedCase(place));
    return found != state.contents->end() && found->second == hex;
}
