// A backup changed after its run. A copy, a registry block or a manifest line changed without
// its digest is refused by the digest; one whose digests and seal were made again to match (as
// anyone who may write the folder can) still cannot reach past the run's targets: a saved place
// that climbs out of the target or stands for another path, registry content beside the run's
// keys or values. Restore refuses each item so changed, lists what it refused, and writes
// nothing of it; the untouched backup restores whole.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

#include "BackupManifest.h"
#include "BackupRestore.h"
#include "ContentHash.h"
#include "RegistryFileReader.h"
#include "RemovedWithBackup.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::ScratchKey;
using testsupport::UniqueName;
using testsupport::WriteFile;

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

bool KeyExists(const std::string &subKey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string StringValue(const std::string &subKey, const char *name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
        return std::string();
    char data[64] = {};
    DWORD size = sizeof data - 1;
    LONG read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data),
                                 &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(data) : std::string();
}

// What a forger who may write the folder does after changing it: every content line made
// again from what the backup now holds, for each item's saved place and each registry block,
// and the manifest sealed anew.
void Reseal(const std::string &backup)
{
    std::string manifestText = ReadFile(backup + "\\manifest.txt");
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ReadManifest(manifestText, manifest, error)) << error;
    std::string kept;
    for (const std::string &line : testsupport::SplitLines(manifestText))
        if (line.compare(0, 8, "content\t") != 0 && line.compare(0, 9, "manifest\t") != 0 &&
            !(kept.empty() && line.empty()))
            kept += line + "\r\n";
    for (const ManifestItem &item : manifest.items) {
        std::string hash;
        if (item.kind.target == kTargetFile &&
            FileContentHash(backup + "\\" + item.saved, hash))
            kept += ContentLine(item.saved, hash) + "\r\n";
    }
    std::vector<SavedBlock> blocks;
    ASSERT_TRUE(ReadRegistryFile(ReadFile(backup + "\\registry.reg"), blocks, error)) << error;
    for (const SavedBlock &block : blocks)
        kept += ContentLine(BlockPlace("registry.reg", block.item), BlockContentHash(block)) +
                "\r\n";
    WriteFile(backup + "\\manifest.txt", kept + SealLine(kept) + "\r\n");
}

// The removed product, and beside it a decoy folder and a decoy key the run never touched.
struct RemovedRun : RemovedWithBackup {
    RemovedRun()
        : RemovedWithBackup("restore-scope", "Scope"),
          elsewhere(scratch / "Elsewhere"),
          decoyKey("Software\\" + UniqueName("ScopeDecoy"))
    {
        testsupport::MakeFolder(elsewhere);
        values.SetValue("Other", REG_SZ, std::string("stays", 6));
        DeleteDecoys();
    }
    ~RemovedRun() { DeleteDecoys(); }

    // Names are reused from one test program's run to the next: a decoy an earlier run of it
    // left must not count as written by this one.
    void DeleteDecoys() const
    {
        SHDeleteKeyA(HKEY_CURRENT_USER, decoyKey.c_str());
        SHDeleteKeyA(HKEY_CURRENT_USER, (keys.SubKey() + "Run").c_str());
    }

    std::string elsewhere;
    std::string decoyKey;
};

struct TamperCase {
    const char *label;
    std::function<void(const RemovedRun &)> tamper;
    // The refused line restore lists.
    std::function<std::string(const RemovedRun &)> refused;
    // True while nothing was written where the tampering pointed.
    std::function<bool(const RemovedRun &)> untouched;
};

std::string Lines(const RestoreOutcome &outcome)
{
    std::string text;
    for (const RestoreLine &line : outcome.lines)
        text += RestoreLineText(line) + "\n";
    return text;
}

TEST(RestoreScope, AForgedItemIsRefusedListedAndNothingOfItWritten)
{
    const TamperCase cases[] = {
        {"a saved place that climbs out of the target",
         [](const RemovedRun &run) {
             std::string place = RemovedRun::PlaceOf(run.file);
             std::string climbing = RemovedRun::PlaceOf(run.product) + "\\..\\Elsewhere\\x.dll";
             WriteFile(run.Backup("manifest.txt"),
                       Replaced(ReadFile(run.Backup("manifest.txt")), "\t" + place + "\t",
                                "\t" + climbing + "\t"));
         },
         [](const RemovedRun &run) {
             return "Failed\tfile " + run.file +
                    ": refused: the manifest names a copy that is no place of the backup (" +
                    RemovedRun::PlaceOf(run.product) + "\\..\\Elsewhere\\x.dll)";
         },
         [](const RemovedRun &run) {
             return !Exists(run.elsewhere + "\\x.dll") && !Exists(run.file);
         }},
        {"a saved place standing for another path than the target",
         [](const RemovedRun &run) {
             std::string place = RemovedRun::PlaceOf(run.file);
             std::string other = RemovedRun::PlaceOf(run.elsewhere + "\\product.dll");
             testsupport::MakeFolder(run.Backup(other.substr(0, other.rfind('\\')).c_str()));
             ASSERT_TRUE(CopyFileA(run.Backup(place.c_str()).c_str(),
                                   run.Backup(other.c_str()).c_str(), FALSE));
             WriteFile(run.Backup("manifest.txt"),
                       Replaced(ReadFile(run.Backup("manifest.txt")), "\t" + place + "\t",
                                "\t" + other + "\t"));
         },
         [](const RemovedRun &run) {
             return "Failed\tfile " + run.file + ": refused: its copy stands for " +
                    run.elsewhere + "\\product.dll, which the run did not remove";
         },
         [](const RemovedRun &run) {
             return !Exists(run.elsewhere + "\\product.dll") && !Exists(run.file);
         }},
        {"a key beside the run's key tree, named as its sibling",
         [](const RemovedRun &run) {
             std::string section = "[HKEY_CURRENT_USER\\" + run.keys.SubKey() + "\\Settings]";
             WriteFile(run.Backup("registry.reg"),
                       Replaced(ReadFile(run.Backup("registry.reg")), section,
                                "[HKEY_CURRENT_USER\\" + run.keys.SubKey() + "Run]\r\n"
                                "\"Agent\"=\"evil.exe\"\r\n\r\n" + section));
         },
         [](const RemovedRun &run) {
             return "Failed\tkey HKEY_CURRENT_USER\\" + run.keys.SubKey() +
                    "Run: refused: the run did not remove it";
         },
         [](const RemovedRun &run) {
             return !KeyExists(run.keys.SubKey() + "Run") && !run.keys.Exists();
         }},
        {"a key elsewhere in the run's value's block",
         [](const RemovedRun &run) {
             WriteFile(run.Backup("registry.reg"),
                       ReadFile(run.Backup("registry.reg")) + "[HKEY_CURRENT_USER\\" +
                           run.decoyKey + "]\r\n\"Shell\"=\"evil.exe\"\r\n\r\n");
         },
         [](const RemovedRun &run) {
             return "Failed\tkey HKEY_CURRENT_USER\\" + run.decoyKey +
                    ": refused: the run did not remove it";
         },
         [](const RemovedRun &run) {
             return !KeyExists(run.decoyKey) && !run.values.HasValue("InstallDir");
         }},
        {"another value of the key the run took one value from",
         [](const RemovedRun &run) {
             WriteFile(run.Backup("registry.reg"),
                       Replaced(ReadFile(run.Backup("registry.reg")), "\"InstallDir\"=",
                                "\"Other\"=\"replaced\"\r\n\"InstallDir\"="));
         },
         [](const RemovedRun &run) {
             return "Failed\tvalue \"Other\" of HKEY_CURRENT_USER\\" + run.values.SubKey() +
                    ": refused: the run did not remove it";
         },
         [](const RemovedRun &run) {
             return StringValue(run.values.SubKey(), "Other") == "stays" &&
                    !run.values.HasValue("InstallDir");
         }},
    };
    // --force overwrites only what restore may write at all.
    for (bool force : {false, true}) {
        for (const TamperCase &c : cases) {
            SCOPED_TRACE(std::string(c.label) + (force ? ", forced" : ""));
            RemovedRun run;
            run.Remove();
            c.tamper(run);
            Reseal(run.scratch / "backup");
            RestoreOutcome outcome;
            std::string why;
            ASSERT_TRUE(RestoreBackup(run.scratch / "backup", force, outcome, why)) << why;
            EXPECT_EQ(1u, outcome.itemsFailed) << Lines(outcome);
            EXPECT_EQ(2u, outcome.itemsBack) << Lines(outcome);
            EXPECT_NE(Lines(outcome).find(c.refused(run) + "\n"), std::string::npos)
                << Lines(outcome);
            EXPECT_TRUE(c.untouched(run)) << Lines(outcome);
        }
    }
}

// Changed without making the digests again: the changed part is refused, nothing of it written.
TEST(RestoreScope, ACopyBlockOrLineChangedSinceTheRunIsRefused)
{
    const TamperCase cases[] = {
        {"a saved copy replaced",
         [](const RemovedRun &run) {
             WriteFile(run.Backup(RemovedRun::PlaceOf(run.file).c_str()), "another library");
         },
         [](const RemovedRun &run) {
             return "Failed\tfile " + run.file + ": refused: its copy is not the one the run " +
                    "saved (" + RemovedRun::PlaceOf(run.file) + ")";
         },
         [](const RemovedRun &run) { return !Exists(run.file); }},
        {"a registry block changed",
         [](const RemovedRun &run) {
             WriteFile(run.Backup("registry.reg"),
                       Replaced(ReadFile(run.Backup("registry.reg")), "\"C:\\\\P\"",
                                "\"C:\\\\Evil\""));
         },
         [](const RemovedRun &run) {
             return "Failed\tvalue \"InstallDir\" of HKCU\\" + run.values.SubKey() +
                    ": refused: its block of registry.reg is not the one the run saved";
         },
         [](const RemovedRun &run) { return !run.values.HasValue("InstallDir"); }},
    };
    for (const TamperCase &c : cases) {
        SCOPED_TRACE(c.label);
        RemovedRun run;
        run.Remove();
        c.tamper(run);
        RestoreOutcome outcome;
        std::string why;
        ASSERT_TRUE(RestoreBackup(run.scratch / "backup", false, outcome, why)) << why;
        EXPECT_EQ(1u, outcome.itemsFailed) << Lines(outcome);
        EXPECT_EQ(2u, outcome.itemsBack) << Lines(outcome);
        EXPECT_NE(Lines(outcome).find(c.refused(run) + "\n"), std::string::npos)
            << Lines(outcome);
        EXPECT_TRUE(c.untouched(run)) << Lines(outcome);
    }

    // A manifest line changed: none of its lines is the run's any more.
    RemovedRun run;
    run.Remove();
    WriteFile(run.Backup("manifest.txt"),
              Replaced(ReadFile(run.Backup("manifest.txt")), "\t" + run.file + "\t",
                       "\t" + run.elsewhere + "\\product.dll\t"));
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(run.scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(1u, outcome.itemsFailed);
    EXPECT_EQ(0u, outcome.itemsBack);
    EXPECT_EQ(Lines(outcome), "Failed\t" + run.Backup("manifest.txt") +
                                  ": refused: its lines do not match the digest it ends with, "
                                  "so nothing was put back\n");
    EXPECT_FALSE(Exists(run.file));
    EXPECT_FALSE(Exists(run.elsewhere + "\\product.dll"));
    EXPECT_FALSE(run.keys.Exists());
}

// The same backup untouched: every item comes back.
TEST(RestoreScope, TheRunsOwnBackupComesBackWhole)
{
    RemovedRun run;
    run.Remove();
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(run.scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(0u, outcome.itemsFailed) << Lines(outcome);
    EXPECT_EQ(3u, outcome.itemsBack) << Lines(outcome);
    EXPECT_EQ("product library", ReadFile(run.file));
    EXPECT_TRUE(KeyExists(run.keys.SubKey() + "\\Settings"));
    EXPECT_TRUE(run.values.HasValue("InstallDir"));
}

// A folder item made to name a protected folder, with its copy moved to stand for it, in a
// backup stripped of its digests as one made before they were recorded: no run removes such a
// folder, so restore puts nothing into it, whatever the copy holds.
TEST(RestoreScope, AFolderItemNamingAProtectedFolderIsRefused)
{
    char systemFolder[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(systemFolder, MAX_PATH));
    const std::string system = systemFolder;
    const std::string windows = system.substr(0, system.rfind('\\'));
    for (const std::string &protectedFolder : {system, windows}) {
        SCOPED_TRACE(protectedFolder);
        ScratchFolder scratch("restore-protected");
        const std::string product = scratch / "Product";
        const std::string planted = UniqueName("planted") + ".dll";
        testsupport::MakeFolder(product);
        WriteFile(product + "\\" + planted, "library");
        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(product + "\\" + planted).proceed);
        ASSERT_TRUE(backup.SaveFolder(product).proceed);
        backup.EndItem(kManifestFolder, product + "\\", "", kManifestRemoved, "");
        backup.Finish();

        std::string from = RemovedRun::PlaceOf(product);
        std::string to = RemovedRun::PlaceOf(protectedFolder);
        testsupport::MakeFolder(scratch / ("backup\\" + to.substr(0, to.rfind('\\'))));
        ASSERT_TRUE(MoveFileA((scratch / ("backup\\" + from)).c_str(),
                              (scratch / ("backup\\" + to)).c_str()));
        std::string forged;
        const std::string manifest = scratch / "backup\\manifest.txt";
        for (const std::string &line : testsupport::SplitLines(ReadFile(manifest))) {
            if (line.compare(0, 8, "content\t") == 0 || line.compare(0, 9, "manifest\t") == 0)
                continue;
            std::string changed = line;
            for (const std::pair<std::string, std::string> &swap :
                 {std::make_pair(from, to), std::make_pair(product, protectedFolder)})
                for (size_t at = changed.find(swap.first); at != std::string::npos;
                     at = changed.find(swap.first, at + swap.second.size()))
                    changed.replace(at, swap.first.size(), swap.second);
            forged += changed + "\r\n";
        }
        WriteFile(manifest, forged);

        for (bool force : {false, true}) {
            RestoreOutcome outcome;
            ASSERT_TRUE(RestoreBackup(scratch / "backup", force, true, RealSystemCalls(), outcome,
                                      why))
                << why;
            EXPECT_EQ(1u, outcome.itemsFailed) << Lines(outcome);
            EXPECT_NE(Lines(outcome).find("Failed\tfolder " + protectedFolder +
                                          ": refused: it is or holds the protected folder "),
                      std::string::npos)
                << Lines(outcome);
            EXPECT_FALSE(Exists(protectedFolder + "\\" + planted));
            // A restore that let it through leaves the prefix as it found it.
            DeleteFileA((protectedFolder + "\\" + planted).c_str());
        }
        EXPECT_TRUE(Exists(product + "\\" + planted));
    }
}

}  // namespace
