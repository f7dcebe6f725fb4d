// Writing and reading manifest.txt: tab-separated fields; a character below 32 or a caret in a
// field is written as a caret and two hex digits, so every item stays on one line.
#include "BackupManifest.h"

#include <cstdio>
#include <cstdlib>

#include "ItemWords.h"
#include "PathText.h"
#include "Sha256.h"

// Turns the items of a run into lines of text and back, for the manifest and for the journal.
// ManifestLine joins an item's six fields and ReadManifestLine takes them apart; JournalLine and
// ReadJournal put a digest behind them as a seventh. Each writer here has a reader that must
// change along with it, or backups already made can no longer be read. ReadManifest goes through a
// whole manifest, compares the seal with the bytes before it and leaves it to the caller to act on
// a broken one.
const char kManifestName[] = "manifest.txt";
const char kManifestTitle[] = "UninstallConsole backup";
const char kJournalName[] = "journal.txt";

namespace {

const char kNothing[] = "-";
const char kContentWord[] = "content";
const char kSealWord[] = "manifest";

// A tab becomes ^09 and a caret ^5E. The caret needs its code too, or Unescaped would take a plain
// one for the start of a code.
std::string Escaped(const std::string &field)
{
    std::string escaped;
    for (char c : field) {
        // char may be signed: without the cast a byte from 0x80 up would be negative, count as
        // below 0x20 and be escaped.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '^') {
            char code[4];
            snprintf(code, sizeof code, "^%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool Unescaped(const std::string &field, std::string &text)
{
    text.clear();
    for (size_t index = 0; index < field.size(); ++index) {
        if (field[index] != '^') {
            text += field[index];
            continue;
        }
        // Both digits must lie inside the field: in ^0A, three characters long, 0 + 2 is still
        // below 3, while ^0 fails here.
        if (index + 2 >= field.size())
            return false;
        std::string digits = field.substr(index + 1, 2);
        if (digits.find_first_not_of("0123456789ABCDEFabcdef") !=
                                      std::string::npos)
            return false;
        text += static_cast<char>(strtoul(digits.c_str(), nullptr, 16));
        index += 2;
    }
    return true;
}

// Empty fields are kept, so n tabs give n + 1 fields and an empty line gives one empty field; the
// callers' checks on the count rest on this.
std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The view is named after the kind's word: "key (64-bit view)".
bool ReadKind(const std::string &text, ManifestKind &kind)
{
    std::string view64 = std::string(" (") + ViewWords(kRegistryView64) + ")";
    // The suffix alone, with no word before it, is not taken for a view; a suffix on anything but
    // a key or a value fails further down.
    kind.view64 = text.size() > view64.size() &&
                  text.compare(text.size() - view64.size(), view64.size(), view64) == 0;
    std::string word = kind.view64 ? text.substr(0, text.size() - view64.size()) : text;
    if (!KindOfManifestWord(word.c_str(), kind.target))
        return false;
    return !kind.view64 || kind.target == kTargetKey || kind.target == kTargetValue;
}

bool ReadOutcome(const std::string &text, ManifestOutcome &outcome, std::string &reason)
{
    // The first colon and space end the outcome's word, so the reason may hold more of them:
    // "failed: C:\a: error 5" gives the reason "C:\a: error 5".
    size_t colon = text.find(": ");
    if (!OutcomeOfManifestWord(text.substr(0, colon).c_str(), outcome))
        return false;
    reason = colon == std::string::npos ? "" : text.substr(colon + 2);
    return true;
}

// Asked both in writing and in reading, so that quotes are taken off exactly where they were put
// on.
bool HasDetail(ManifestKind kind)
{
    return kind.target == kTargetValue || kind.target == kTargetIniEntry;
}

}  // namespace

std::string KindText(ManifestKind kind)
{
    const char *word = WordsOf(kind.target).manifest;
    std::string text = word != nullptr ? word : "";
    return kind.view64 ? text + " (" + ViewWords(kRegistryView64) + ")" : text;
}

std::string OutcomeText(ManifestOutcome outcome, TargetKind kind, const std::string &reason)
{
    const char *word = ManifestOutcomeWord(outcome, kind);
    std::string text = word != nullptr ? word : "";
    return reason.empty() ? text : text + ": " + reason;
}

std::string ManifestLine(const ManifestItem &item)
{
    // A value's name is quoted: the unnamed value has an empty one, which must still show.
    std::string detail = HasDetail(item.kind) ? "\"" + item.detail + "\"" : kNothing;
    return std::to_string(item.number) + "\t" + KindText(item.kind) + "\t" +
           Escaped(item.target) + "\t" + Escaped(detail) + "\t" +
           (item.saved.empty() ? std::string(kNothing) : Escaped(item.saved)) + "\t" +
           Escaped(OutcomeText(item.outcome, item.kind.target, item.reason));
}

bool ReadManifestLine(const std::string &line, ManifestItem &item)
{
    std::vector<std::string> fields = Fields(line);
    if (fields.size() != 6 || fields[0].empty() ||
        fields[0].find_first_not_of("0123456789") != std::string::npos)
        return false;
    item.number = strtoul(fields[0].c_str(), nullptr, 10);
    if (!ReadKind(fields[1], item.kind))
        return false;
    std::string detail;
    std::string saved;
    std::string outcome;
    if (!Unescaped(fields[2], item.target) || !Unescaped(fields[3], detail) ||
        !Unescaped(fields[4], saved) || !Unescaped(fields[5], outcome))
        return false;
    // The quotes come off after unescaping, as they went on before escaping. Two characters is the
    // least there can be: the bare pair of an unnamed value.
    if (HasDetail(item.kind)) {
        if (detail.size() < 2 || detail[0] != '"' || detail[detail.size() - 1] != '"')
            return false;
        item.detail = detail.substr(1, detail.size() - 2);
    } else {
        item.detail.clear();
    }
    item.saved = saved == kNothing ? "" : saved;
    return ReadOutcome(outcome, item.outcome, item.reason);
}

std::string ManifestHeader(const std::string &scriptPath, const std::string &madeAt,
                           int platformId)
{
    return std::string(kManifestTitle) + "\r\nscript\t" + Escaped(scriptPath) + "\r\nmade\t" +
           Escaped(madeAt) + "\r\nplatform\t" + std::to_string(platformId) + "\r\n\r\n";
}

std::string JournalLine(const JournalEntry &entry)
{
    return ManifestLine(entry.item) + "\t" + (entry.hash.empty() ? kNothing : entry.hash);
}

// Splits the digest off at the last tab and leaves the six fields before it to ReadManifestLine. A
// line that does not parse is passed over, and those after it are still read.
std::vector<JournalEntry> ReadJournal(const std::string &text)
{
    std::vector<JournalEntry> entries;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        start = end + 2;
        size_t tab = line.rfind('\t');
        if (tab == std::string::npos)
            continue;
        JournalEntry entry;
        std::string hash = line.substr(tab + 1);
        if (!ReadManifestLine(line.substr(0, tab), entry.item) ||
            (hash != kNothing && !IsSha256Hex(hash)))
            continue;
        // Folded as ReadManifest folds its digests, since restore puts both into the same map.
        entry.hash = hash == kNothing ? "" : FoldedCase(hash);
        entries.push_back(entry);
    }
    return entries;
}

std::string ContentLine(const std::string &place, const std::string &hex)
{
    return std::string(kContentWord) + "\t" + Escaped(place) + "\t" + hex;
}

// The digest covers the bytes as they stand, line ends included, so the caller must pass exactly
// what precedes this line in the file.
std::string SealLine(const std::string &manifestBytes)
{
    return std::string(kSealWord) + "\t" + Sha256Hex(manifestBytes.data(), manifestBytes.size());
}

// Expects a fresh Manifest: items are appended and the seal's flags are not reset. A broken seal
// is no error here; it only sets sealBroken.
bool ReadManifest(const std::string &text, Manifest &manifest, std::string &error)
{
    size_t start = 0;
    size_t number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Kept for the seal, whose digest covers the text up to the start of its own line: a seal
        // line at offset 500 answers for bytes 0 to 499.
        size_t lineStart = start;
        start = end + 1;
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        ++number;
        if (number == 1) {
            if (line != kManifestTitle) {
                error = "its first line is not \"" + std::string(kManifestTitle) + "\"";
                return false;
            }
            continue;
        }
        std::vector<std::string> fields = Fields(line);
        if (manifest.sealed) {
            // Nothing belongs after the seal but the end of the file.
            manifest.sealBroken = manifest.sealBroken || !line.empty();
            continue;
        }
        if (fields.size() == 2 && fields[0] == kSealWord) {
            manifest.sealed = true;
            manifest.sealBroken = fields[1] != Sha256Hex(text.data(), lineStart);
            continue;
        }
        if (fields.size() == 3 && fields[0] == kContentWord) {
            std::string place;
            if (!Unescaped(fields[1], place) || !IsSha256Hex(fields[2])) {
                error = "line " + std::to_string(number) + " is not a content line";
                return false;
            }
            manifest.contents[FoldedCase(place)] = FoldedCase(fields[2]);
            continue;
        }
        if (fields.size() == 2 && fields[0] == "script") {
            Unescaped(fields[1], manifest.scriptPath);
        } else if (fields.size() == 2 && fields[0] == "made") {
            Unescaped(fields[1], manifest.madeAt);
        } else if (fields.size() == 2 && fields[0] == "platform") {
            manifest.platformId = atoi(fields[1].c_str());
        } else if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
            // A line starting with a digit has to be an item, or the whole manifest is refused.
            // Other lines not known here, such as the blank one after the header, are passed over.
            ManifestItem item;
            if (!ReadManifestLine(line, item)) {
                error = "line " + std::to_string(number) + " is not an item this program reads";
                return false;
            }
            manifest.items.push_back(item);
        }
    }
    if (number == 0) {
        error = "it is empty";
        return false;
    }
    return true;
}
