/*
 * Exercises an asset manager's catalog: saving and restoring it as a property list, deciding which
 * assets count as installed, checking file sizes, removing records and judging disk space. Tests
 * mostly put records straight into the manager's map or into a catalog file, call the manager, and
 * look the records up again by name. Records are shared pointers that the manager updates in
 * place, so a flag it sets shows through a pointer the test already holds. Where a relaunch
 * matters, a second manager on the same folder reads what the first one saved.
 */
#include "AssetDelivery/QXDAssetManager.h"
#include "Platform/PListBinary.h"
#include "Platform/PListXML.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

using namespace Tovik;
using TestSupport::TempDir;

namespace {

// The manager is built from folder.path(), so folder must stay declared before it. GoogleTest
// creates a new fixture for each test, so no records carry over between tests.
class QXDAssetCatalogTest : public ::testing::Test {
protected:
    TempDir folder;
    // Lies outside the managed folder, so catalog files written here do not mix with asset files.
    TempDir elsewhere;
    QXDAssetManager manager{folder.path(), "Tovik", "en", "hd", "1.0", "iphone", "0640x0960"};

    // Shares the folder but not the catalog in memory, so whatever it knows must have come from a
    // file.
    QXDAssetManager makeManager() { return QXDAssetManager(folder.path(), "Tovik", "en", "hd", "1.0", "", ""); }
};

// Leaves type, locale, sizes and flags at their defaults, which several tests rely on. The record
// is in no catalog until the caller puts it there.
QXDAssetRef record(const std::string& name, const std::string& fileName) {
    auto asset = std::make_shared<QXDAsset>();
    asset->mAssetName = name;
    asset->mAssetFileName = fileName;
    asset->mAssetVersion = "1.0";
    return asset;
}

TEST_F(QXDAssetCatalogTest, SavedFileListsAssetsCaseInsensitivelyAndFillsTheType) {
    // Inserted out of order, so the order found in the file cannot be that of insertion.
    for (const char* name : {"beta", "Alpha", "gamma"}) manager.currentLocalAssetCatalog()[name] = record(name, name);
    std::string path = elsewhere / "catalog.plist";
    ASSERT_TRUE(manager.saveLocalAssetCatalogStateToFileAtPath(path, nullptr));

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind with position 0 can match only at the very start, which makes this a prefix test: the
    // file must be in the XML form.
    ASSERT_EQ(bytes.rfind("<?xml", 0), 0u);
    PList root;
    ASSERT_TRUE(PList::read(bytes, root));
    ASSERT_EQ(root.arrayValue().size(), 3u);
    std::vector<std::string> order;
    for (const PList& entry : root.arrayValue()) order.push_back(entry.find("assetName")->stringValue());
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // The missing type is filled in on the record itself, not only in the file.
    EXPECT_EQ(root.arrayValue()[0].find("userAssetType")->stringValue(), "QXD_undefined");
    EXPECT_EQ(manager.assetNamed("beta")->mUserAssetType, "QXD_undefined");
    // A missing string is left out; every other key is written.
    EXPECT_EQ(root.arrayValue()[0].find("assetLocale"), nullptr);
    // Neither value was set on the record, so defaults are written with their proper types rather
    // than dropped like an empty string.
    EXPECT_TRUE(root.arrayValue()[0].find("fileSizeUncompressed")->is(PList::Type::Integer));
    EXPECT_TRUE(root.arrayValue()[0].find("isVerified")->is(PList::Type::Bool));
}

TEST_F(QXDAssetCatalogTest, EveryFieldComesBackAndCompoundTravelsAsIsDirectory) {
    QXDAssetRef asset = record("pack", "pack.zip");
    asset->mDeploymentType = AssetTypePremium;
    asset->mUserAssetType = "story";
    asset->mAssetLocale = "de";
    asset->mAssetQuality = "sd";
    asset->mIsArchive = true;
    asset->mIsCompoundAsset = true;
    asset->mIsVerified = true;
    // Above the signed 32-bit maximum of 2147483647 but within uint32_t, so a pass through a
    // signed 32-bit integer would show up as a changed size.
    asset->mFileSizeCompressed = 4000000000u;
    asset->mFileSizeUncompressed = 12;
    manager.currentLocalAssetCatalog()["pack"] = asset;
    std::string path = elsewhere / "catalog.plist";
    ASSERT_TRUE(manager.saveLocalAssetCatalogStateToFileAtPath(path, nullptr));
    PList root;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(PList::read(bytes, root));
    EXPECT_TRUE(root.arrayValue()[0].find("isDirectory")->boolValue());

    QXDAssetManager restored = makeManager();
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(path, nullptr));
    QXDAssetRef back = restored.assetNamed("pack");
    ASSERT_NE(back, nullptr);
    // Comparing descriptions checks in one step every field that description() prints.
    EXPECT_EQ(back->description(), asset->description());
    EXPECT_TRUE(back->mIsCompoundAsset);
    // The deployment type is printed by name, so a number in its place would fail here.
    EXPECT_NE(back->description().find("AssetTypePremium"), std::string::npos);
}

TEST_F(QXDAssetCatalogTest, RestoreReadsTheBinaryFormAndKeepsOtherRecords) {
    manager.currentLocalAssetCatalog()["kept"] = record("kept", "kept.dat");
    manager.currentLocalAssetCatalog()["replaced"] = record("replaced", "old.dat");
    // Only "replaced" is in the file; "kept" exists in memory alone.
    PList::Array entries{record("replaced", "new.dat")->toPList()};
    std::string path = elsewhere.write("catalog.bplist", PListBinary::write(PList::array(entries)));
    ASSERT_TRUE(manager.restoreLocalAssetCatalogStateFromFileAtPath(path, nullptr));
    // Restoring merges by name: the file's record overwrites its namesake and the other stays,
    // giving two entries, not one or three.
    EXPECT_EQ(manager.currentLocalAssetCatalog().size(), 2u);
    EXPECT_EQ(manager.assetNamed("replaced")->mAssetFileName, "new.dat");
}

TEST_F(QXDAssetCatalogTest, FailedRestoreAndSaveAnswerTheirErrorsAndLeaveTheCatalog) {
    struct Case {
        const char* label;
        std::string path;
        const char* message;
    };
    // An unreadable file, a root that is no array and text that does not parse share one message,
    // while a valid but empty array has its own. All four rows carry the same domain and code.
    const Case cases[] = {
        {.label = "missing file", .path = elsewhere / "absent.plist",
         .message = "Asset restore from file failed: nil array"},
        {.label = "empty array", .path = elsewhere.write("empty.plist", PListXML::write(PList::array())),
         .message = "No assets found in restore file."},
        {.label = "dictionary root", .path = elsewhere.write("dict.plist", PListXML::write(PList::dict())),
         .message = "Asset restore from file failed: nil array"},
        {.label = "not a plist", .path = elsewhere.write("junk.plist", "not a property list"),
         .message = "Asset restore from file failed: nil array"},
    };
    // One record beforehand lets each row show that a failed restore neither clears nor adds
    // anything.
    manager.currentLocalAssetCatalog()["kept"] = record("kept", "kept.dat");
    for (const Case& c : cases) {
        // A new error for each row, so values left by the previous one cannot satisfy the checks.
        QXDError error;
        EXPECT_FALSE(manager.restoreLocalAssetCatalogStateFromFileAtPath(c.path, &error)) << c.label;
        EXPECT_EQ(error.domain, "NSCocoaErrorDomain") << c.label;
        EXPECT_EQ(error.code, 702) << c.label;
        EXPECT_EQ(error.message, c.message) << c.label;
        EXPECT_EQ(manager.currentLocalAssetCatalog().size(), 1u) << c.label;
    }
    QXDError error;
    // Saving does not create the missing parent folder; it fails with 701, where restoring fails
    // with 702.
    EXPECT_FALSE(manager.saveLocalAssetCatalogStateToFileAtPath(elsewhere / "no-such-folder/catalog.plist", &error));
    EXPECT_EQ(error.code, 701);
    EXPECT_EQ(error.message, "Unable to write save file");
}

// A file counts as a finished download only when it is a plain file of its
// listed size: a killed run's file, cut short or of a record without sizes,
// is not installed, and neither is an archive's (it goes once unpacked).
TEST_F(QXDAssetCatalogTest, InstalledFollowsACompleteFileOrTheStoredFlag) {
    struct Case {
        // Also serves as the asset's name, so labels must be unique or one row's record would
        // replace another's.
        const char* label;
        const char* file;  // written into the folder when not null
        std::string bytes;
        uint32_t listedSize;
        bool archive;
        bool storedInstalled;
        bool installed;
    };
    // "data" is 4 bytes and matches a listed size of 4, so the first row is installed; "da" is 2
    // bytes and is not. A listed size of 0 never matches. The archive in "e.zip" has the right
    // size but stays uninstalled, while a stored flag of true survives with no file present.
    const Case cases[] = {
        {.label = "file of its listed size", .file = "a.dat", .bytes = "data", .listedSize = 4, .archive = false,
         .storedInstalled = false, .installed = true},
        {.label = "empty file", .file = "b.dat", .bytes = "", .listedSize = 4, .archive = false,
         .storedInstalled = false, .installed = false},
        {.label = "file cut short", .file = "c.dat", .bytes = "da", .listedSize = 4, .archive = false,
         .storedInstalled = false, .installed = false},
        {.label = "file of a record without sizes", .file = "d", .bytes = "data", .listedSize = 0, .archive = false,
         .storedInstalled = false, .installed = false},
        {.label = "archive never unpacked", .file = "e.zip", .bytes = "data", .listedSize = 4, .archive = true,
         .storedInstalled = false, .installed = false},
        {.label = "unpacked archive gone", .file = nullptr, .bytes = "", .listedSize = 4, .archive = true,
         .storedInstalled = true, .installed = true},
        {.label = "never downloaded", .file = nullptr, .bytes = "", .listedSize = 4, .archive = false,
         .storedInstalled = false, .installed = false},
    };
    PList::Array entries;
    for (const Case& c : cases) {
        // "absent.dat" is never written, so rows without a file name one that is missing from the
        // folder.
        QXDAssetRef asset = record(c.label, c.file ? c.file : "absent.dat");
        asset->mIsInstalled = c.storedInstalled;
        asset->mFileSizeCompressed = c.listedSize;
        asset->mIsArchive = c.archive;
        // The record goes into the catalog file and not into the manager, because it is restoring
        // that works out the installed flag.
        entries.push_back(asset->toPList());
        // The files must be in place before the restore below, which compares them with the listed
        // sizes.
        if (c.file) folder.write(c.file, c.bytes);
    }
    std::string path = elsewhere.write("catalog.plist", PListXML::write(PList::array(entries)));
    ASSERT_TRUE(manager.restoreLocalAssetCatalogStateFromFileAtPath(path, nullptr));
    for (const Case& c : cases) EXPECT_EQ(manager.assetNamed(c.label)->mIsInstalled, c.installed) << c.label;

    // A record added now lists no size: its file, whatever it holds, proves nothing.
    manager.addAssetNamed("added", "a.dat", AssetTypeOptional, false, false);
    EXPECT_FALSE(manager.assetNamed("added")->mIsInstalled);
    EXPECT_EQ(manager.assetNamed("added")->mUserAssetType, "QXD_undefined");
    // The caller passes no locale; it comes from the "en" the manager was constructed with.
    EXPECT_EQ(manager.assetNamed("added")->mAssetLocale, "en");
}

TEST_F(QXDAssetCatalogTest, CorrectSizeOnlyForAnExactNonZeroMatch) {
    struct Case {
        const char* label;
        uint32_t listed;
        std::string bytes;
        bool correct;
    };
    // Four bytes are correct only against a listed 4: 5 is one short, 3 is one over. A listed 0 is
    // refused although the file has content, and an empty file is refused too.
    const Case cases[] = {
        {.label = "exact", .listed = 4, .bytes = "data", .correct = true},
        {.label = "no listed size", .listed = 0, .bytes = "data", .correct = false},
        {.label = "empty file", .listed = 4, .bytes = "", .correct = false},
        {.label = "one byte short", .listed = 5, .bytes = "data", .correct = false},
        {.label = "one byte over", .listed = 3, .bytes = "data", .correct = false},
    };
    for (const Case& c : cases) {
        QXDAssetRef asset = record(c.label, "file.dat");
        asset->mFileSizeCompressed = c.listed;
        manager.currentLocalAssetCatalog()[c.label] = asset;
        // Each row overwrites the same file, so it has to be written just before its own check.
        folder.write("file.dat", c.bytes);
        EXPECT_EQ(manager.isAssetFileNamedCorrectSizeForAssetNamed("file.dat", c.label), c.correct) << c.label;
        // The check has a side effect: it stores its result in the record's mIsVerified, seen here
        // through the pointer the test kept.
        EXPECT_EQ(asset->mIsVerified, c.correct) << c.label;
        EXPECT_EQ(manager.isAssetValidNamed(c.label), c.correct) << c.label;
    }
    // The file exists, but without a record there is no size to compare it with, so the answer is
    // false.
    EXPECT_FALSE(manager.isAssetFileNamedCorrectSizeForAssetNamed("file.dat", "unknown"));
}

TEST_F(QXDAssetCatalogTest, FileNamesFromACatalogNeverReachOutsideTheFolder) {
    elsewhere.write("outside.dat", "precious");
    // Climbs out of the managed folder and into its sibling, as in "../<elsewhere>/outside.dat".
    // This reaches the file only because both temporary folders have the same parent.
    std::string escape = "../" + std::filesystem::path(elsewhere.path()).filename().string() + "/outside.dat";
    manager.currentLocalAssetCatalog()["evil"] = record("evil", escape);
    // A launch's removal of what a killed download left goes by the catalog's names too.
    manager.setCatalogFile(folder / "catalog.plist");
    ASSERT_TRUE(manager.saveCatalogFile());
    QXDAssetManager relaunched = makeManager();
    relaunched.setCatalogFile(folder / "catalog.plist");
    // The path is given directly as well as through the saved record. The restore still succeeds,
    // so such a name does not make the whole catalog unreadable.
    EXPECT_TRUE(relaunched.restoreCatalogFileAndRemoveLeftovers(escape, nullptr));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "outside.dat"));
    // Removal by name takes the record out of the catalog even though the file it names is left
    // alone.
    manager.removeCatalogAssetNamed("evil", true);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "outside.dat"));
    EXPECT_FALSE(manager.isAssetListedInCatalogNamed("evil"));
}

}  // namespace

namespace {

TEST(QXDAssetFileSpaceTest, RoomIsTheUnpackedSizePlusTheMargin) {
    TempDir folder;
    QXDAssetManager manager(folder.path(), "Tovik", "en", "hd", "1.0", "", "");
    manager.setMinFileSpace(0);
    // With a margin of 0 and no record to give a size, nothing is needed, so an existing folder
    // has room enough.
    EXPECT_TRUE(manager.isSufficientFileSpaceForAssetNamed("unknown"));
    manager.addAssetNamed("huge", "huge.zip", AssetTypeOptional, true, false);
    // The largest 32-bit size plus an equal margin is 8589934590 bytes, just under 8 GiB. The sum
    // does not fit in 32 bits; wrapped, it would be 4294967294, and a disk with 5 GiB free would
    // seem sufficient.
    manager.assetNamed("huge")->mFileSizeUncompressed = 0xffffffffu;
    manager.setMinFileSpace(0xffffffffu);
    struct statvfs info;
    // Asks the same file system the manager's folder is on. f_bavail counts blocks open to
    // unprivileged users, so it is multiplied by f_frsize to get bytes, with a cast first to keep
    // the product in 64 bits.
    ASSERT_EQ(statvfs(folder.path().c_str(), &info), 0);
    // Only meaningful where the disk has less than 8 GiB free, as on most CI machines.
    if (static_cast<uint64_t>(info.f_bavail) * info.f_frsize < 2 * 0xffffffffULL) {
        EXPECT_FALSE(manager.isSufficientFileSpaceForAssetNamed("huge"));
    }

    QXDAssetManager nowhere(folder / "missing", "Tovik", "en", "hd", "1.0", "", "");
    // An unknown name passed above in an existing folder; here free space cannot be determined for
    // a missing one, and the answer is no rather than yes.
    EXPECT_FALSE(nowhere.isSufficientFileSpaceForAssetNamed("unknown"));
}

}  // namespace
