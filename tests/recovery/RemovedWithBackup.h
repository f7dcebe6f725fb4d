// A file, a key tree and one value of another key, as a run with its backup removes them: the
// product every test of a changed or forged backup starts from.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "BackupManifest.h"
#include "RunBackup.h"
#include "TestSupport.h"

struct RemovedWithBackup {
    // folderName names the scratch folder; stem begins the names of the two keys.
    RemovedWithBackup(const char *folderName, const std::string &stem)
        : scratch(folderName),
          product(scratch / "Product"),
          file(product + "\\product.dll"),
          keys(HKEY_CURRENT_USER, "Software\\" + testsupport::UniqueName(stem + "Keys"), 0),
          values(HKEY_CURRENT_USER, "Software\\" + testsupport::UniqueName(stem + "Values"), 0)
    {
        testsupport::MakeFolder(product);
        testsupport::WriteFile(file, "product library");
        keys.SetValue("Version", REG_SZ, std::string("1.0", 4), "Settings");
        values.SetValue("InstallDir", REG_SZ, std::string("C:\\P", 5));
    }

    // The run: each item saved, removed and listed, the backup sealed.
    void Remove()
    {
        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(file).proceed);
        ASSERT_TRUE(DeleteFileA(file.c_str()));
        backup.EndItem(kManifestFile, file, "", kManifestRemoved, "");
        ASSERT_TRUE(backup.SaveKey(HKEY_CURRENT_USER, keys.SubKey(), false).proceed);
        keys.Delete();
        backup.EndItem(kManifestKey, "HKCU\\" + keys.SubKey(), "", kManifestRemoved, "");
        ASSERT_TRUE(
            backup.SaveValue(HKEY_CURRENT_USER, values.SubKey(), "InstallDir", false).proceed);
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, values.SubKey().c_str(), 0, KEY_SET_VALUE,
                                &key),
                  ERROR_SUCCESS);
        RegDeleteValueA(key, "InstallDir");
        RegCloseKey(key);
        backup.EndItem(kManifestValue, "HKCU\\" + values.SubKey(), "InstallDir",
                       kManifestRemoved, "");
        backup.Finish();
    }

    std::string Backup(const std::string &name) const { return scratch / ("backup\\" + name); }

    // The place the backup gives a path: files\ and the path without its drive's colon.
    static std::string PlaceOf(const std::string &path)
    {
        return "files\\" + path.substr(0, 1) + path.substr(2);
    }

    testsupport::ScratchFolder scratch;
    std::string product;
    std::string file;
    testsupport::ScratchKey keys;
    testsupport::ScratchKey values;
};
