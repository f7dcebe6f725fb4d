// A vendor's folder and key below two products, removed by if_empty items that follow each
// product's own: gone once no product is left in them, kept with whatever else they hold.
#include <gtest/gtest.h>

#include <string>

#include "EngineHarness.h"

using namespace enginetest;
using testsupport::Element;
using testsupport::Exists;
using testsupport::KeyExists;
using testsupport::MakeFolder;
using testsupport::Section;
using testsupport::WriteFile;

namespace {

// Each version removes its product, then its vendor's folder and key if they are empty.
std::string Branch(const std::string &vendor, const std::string &product)
{
    // The product's own items come first because the vendor's if_empty items can only succeed once
    // those are gone. For vendor V and product Two the keys are HKCU\Software\V\Two, then
    // HKCU\Software\V.
    return Section("special_folders", "del_folder",
                   Element("d", {{"name", ""}, {"path", "app_path"}}) +
                       Element("d", {{"name", vendor}, {"path", "program_files"},
                                     {"if_empty", "yes"}})) +
           Section("reg_keys", "del_regkey",
                   Element("k", {{"name", "HKCU\\Software\\" + vendor + "\\" + product}}) +
                       Element("k", {{"name", "HKCU\\Software\\" + vendor},
                                     {"if_empty", "yes"}}));
}

// Builds the whole script in one pass over the products, so the tag made from a product's name is
// the same in all three places: product Two gives versionTwo in the version list, around its
// install_folder of vendor\Two, and around its removal branch.
std::string Script(const std::string &vendor)
{
    std::string versions;
    std::string folders;
    std::string branches;
    // Each version's items sit inside this extra tag, so they belong to the branch that the helper
    // returns.
    const std::string family = testsupport::OwnBranch();
    for (const char *product : {"One", "Two"}) {
        std::string key = std::string("version") + product;
        versions += "<" + key + ">Product " + product + "</" + key + ">";
        folders += "<" + key + ">" +
                   Element("install_folder", {{"name", vendor + "\\" + product}}) + "</" + key +
                   ">";
        branches += "<" + key + "><" + family + ">" + Branch(vendor, product) + "</" + family +
                    "></" + key + ">";
    }
    return "<vendor><version_list>" + versions + "</version_list>" + folders +
           "<uninstall_information>" + branches + "</uninstall_information></vendor>";
}

TEST(VendorFolder, GoesWithItsLastProductAndStaysWithAnotherOne)
{
    // The flag is both the setup and the expected result: the vendor's folder and key must survive
    // exactly when it is true.
    for (bool companion : {false, true}) {
        SCOPED_TRACE(companion ? "another product of the vendor installed" : "only this one");
        // A new name for each pass keeps whatever the first pass left from deciding the second.
        std::string vendor = testsupport::UniqueName("Vendor");
        std::string folder = testsupport::ProgramFilesFolder() + "\\" + vendor;
        testsupport::ScratchKey key(HKEY_CURRENT_USER, "Software\\" + vendor);
        // Product Two is installed, Product One is not; the companion is named by no item.
        MakeFolder(folder);
        MakeFolder(folder + "\\Two");
        WriteFile(folder + "\\Two\\two.exe", "two");
        // Creates the subkey Two below the vendor's key, which makes the vendor's key non-empty
        // until the product's own key item has run.
        key.SetString("Language", "en", "Two");
        if (companion) {
            MakeFolder(folder + "\\Companion");
            WriteFile(folder + "\\Companion\\companion.exe", "companion");
            key.SetString("InstallDir", folder + "\\Companion", "Companion");
        }

        CRecordingEngine run;
        ASSERT_EQ(1, run.Load(Script(vendor))) << run.engine.GetErrorText();
        EXPECT_EQ(1, run.RunAndUnload());

        EXPECT_FALSE(Exists(folder + "\\Two"));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + vendor + "\\Two"));
        // One check serves both passes: with false the folder must be gone, with true it must
        // still be there.
        EXPECT_EQ(companion, Exists(folder));
        EXPECT_EQ(companion, key.Exists());
        if (companion) {
            // Reads the content back, since a folder that survived could still have lost what it
            // held.
            EXPECT_EQ("companion", testsupport::ReadFile(folder + "\\Companion\\companion.exe"));
            EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER,
                                                 "Software\\" + vendor + "\\Companion",
                                                 "InstallDir"));
        }
        EXPECT_EQ(0, run.engine.restartNeeded);
        // In the companion pass the folder is meant to outlive the run, so the test clears it
        // itself.
        testsupport::RemoveTree(folder);
    }
}

}  // namespace
