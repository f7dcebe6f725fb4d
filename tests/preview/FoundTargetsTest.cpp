// Which removal targets reach the observer that looks at each: all of them, in order, but a
// file whose own entry says the run found nothing there.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "FoundTargets.h"

namespace {

// Keeps the path of each target handed on, in call order, so a case compares the whole sequence
// and a target that comes twice, too early or not at all shows up.
class CLooker : public IItemObserver {
public:
    void OnAboutToRemove(const RemovalTarget &target) override { seen.push_back(target.path); }
    std::vector<std::string> seen;
};

// One event of a run: a target announced ('a'), an entry ('e'), an item's end ('i').
struct Event {
    // The test takes any letter but 'a' and 'e' as an item's end.
    char what;
    TargetKind kind;
    std::string path;
    // Read for 'e' events only; in the 'a' and 'i' rows it merely fills the column.
    ItemOutcome outcome;
};

struct Case {
    const char *name;
    std::vector<Event> events;
    // Compared only after the flush, so it fixes which paths arrive and in what order, not at
    // which event each was handed on.
    std::vector<std::string> seen;
};

// An entry drops a file only when kind, path and outcome all fit. In the row with the key and the
// shortcut, a.dll has no entry of its own and the shortcut does have a missing one, yet all three
// are expected, because only files are ever dropped.
const Case kCases[] = {
    {"a missing file is not looked at",
     {{'a', kTargetFile, "C:\\p\\gone.dll", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\gone.dll", kOutcomeNotFound},
      {'i', kTargetFile, "", kOutcomeNotFound}},
     {}},
    {"a file that was there is, whatever became of it",
     {{'a', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\a.dll", kOutcomeRemoved},
      {'a', kTargetFile, "C:\\p\\b.dll", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\b.dll", kOutcomeAtRestart},
      {'a', kTargetFile, "C:\\p\\c.dll", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\c.dll", kOutcomeFailed}},
     {"C:\\p\\a.dll", "C:\\p\\b.dll", "C:\\p\\c.dll"}},
    {"another path's missing entry does not count for the file",
     {{'a', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\other.dll", kOutcomeNotFound}},
     {"C:\\p\\a.dll"}},
    {"nor a missing entry of another kind",
     {{'a', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound},
      {'e', kTargetFolder, "C:\\p\\a.dll", kOutcomeNotFound}},
     {"C:\\p\\a.dll"}},
    {"other targets are looked at at once, after the file before them",
     {{'a', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound},
      {'a', kTargetKey, "HKCU\\Software\\P", kOutcomeNotFound},
      {'a', kTargetShortcut, "C:\\l\\p.lnk", kOutcomeNotFound},
      {'e', kTargetShortcut, "C:\\l\\p.lnk", kOutcomeNotFound}},
     {"C:\\p\\a.dll", "HKCU\\Software\\P", "C:\\l\\p.lnk"}},
    {"an item ending without the file's entry leaves the file looked at",
     {{'a', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound},
      {'i', kTargetFile, "", kOutcomeNotFound},
      {'e', kTargetFile, "C:\\p\\a.dll", kOutcomeNotFound}},
     {"C:\\p\\a.dll"}},
    {"the last file waits for the flush",
     {{'a', kTargetFile, "C:\\p\\last.dll", kOutcomeNotFound}},
     {"C:\\p\\last.dll"}},
};

class FoundTargets : public ::testing::TestWithParam<Case> {};

TEST_P(FoundTargets, LookAtWhatTheRunFoundInTheOrderAnnounced)
{
    CLooker looker;
    CFoundTargets found(looker);
    // Replays the rows as the run would call the observer, one call for each event.
    for (const Event &event : GetParam().events) {
        if (event.what == 'a') {
            RemovalTarget target;
            target.kind = event.kind;
            target.path = event.path;
            found.OnAboutToRemove(target);
        } else if (event.what == 'e') {
            EntryReport entry;
            entry.kind = event.kind;
            entry.path = event.path;
            entry.outcome = event.outcome;
            found.OnEntry(entry);
        } else {
            // The report is left at its defaults: the end of the item is what counts here, and the
            // event's other fields are not passed on.
            found.OnItem(ItemReport());
        }
    }
    // A file announced with nothing after it is still undecided at this point; without this call
    // last.dll would be missing from the list.
    found.Flush();
    EXPECT_EQ(looker.seen, GetParam().seen);
    // A second flush hands on nothing twice.
    found.Flush();
    EXPECT_EQ(looker.seen, GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundTargets, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &testInfo) {
                             std::string name;
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so "a missing file is not looked at" becomes
                             // "a_missing_file_is_not_looked_at". The cast matters because isalnum
                             // is undefined for negative char values.
                             for (const char *c = testInfo.param.name; *c != '\0'; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
