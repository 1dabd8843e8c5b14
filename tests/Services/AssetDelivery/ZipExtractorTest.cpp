/*
 * Builds small ZIP archives, unpacks them, and checks both what lands in the target folder and
 * what is left behind when an archive is refused. The fixture tests write an archive, call
 * ZipExtractor::extract on it, then compare folder listings and file bytes with what they expect.
 * The rule they share is all or nothing: a refused archive leaves the target as it was, even if
 * its first entries were good. Refusals are told apart by a part of the reason text and, in the
 * overload that takes Limits, by the flags and totals of an Outcome.
 */
#include "AssetDelivery/ZipExtractor.h"

#include "AssetDeliveryTestSupport.h"
#include "IO/IOTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

using namespace Tovik;
using IOTestSupport::ZipMember;
using AssetDeliveryTestSupport::filesBelow;
using TestSupport::TempDir;

namespace fs = std::filesystem;

namespace {


class ZipExtractorTest : public ::testing::Test {
protected:
    // Must stay ahead of target and archive: their initialisers use it, and members are
    // initialised in the order they are declared.
    TempDir root;
    std::string target = root / "docs/target";
    std::string archive = root / "docs/pack.zip";

    void SetUp() override {
        // The file already in the target has two uses: a good archive must merge around it, and
        // after a refusal it must be the one thing still listed there.
        fs::create_directories(target);
        IOTestSupport::writeFile(target + "/existing.txt", "kept");
    }
};

TEST_F(ZipExtractorTest, GoodArchiveMergesIntoTheTargetOverwritingFiles) {
    // An older file at a path the archive also holds, so the merge has to overwrite inside a
    // folder that already exists.
    IOTestSupport::writeFile(target + "/Content/Tovik/readme.txt", "old text");
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {
                                                     {"Content/", "", false},
                                                     {"Content/Tovik/readme.txt", "new text", true},
                                                     {"Content/Tovik/data.bin", std::string(5000, 'x'), true},
                                                 }));
    std::string reason;
    // The 0 sets no limit on the unpacked total: this archive holds over 5,000 bytes and must
    // still pass.
    ASSERT_TRUE(ZipExtractor::extract(archive, target, 0, reason)) << reason;
    EXPECT_EQ(IOTestSupport::readBytes(target + "/Content/Tovik/readme.txt"), "new text");
    EXPECT_EQ(IOTestSupport::readBytes(target + "/Content/Tovik/data.bin"), std::string(5000, 'x'));
    EXPECT_EQ(IOTestSupport::readBytes(target + "/existing.txt"), "kept");
    // The staging folder is gone.
    EXPECT_EQ(filesBelow(root / "docs"),
              (std::vector<std::string>{"pack.zip", "target", "target/Content", "target/Content/Tovik",
                                        "target/Content/Tovik/data.bin", "target/Content/Tovik/readme.txt",
                                        "target/existing.txt"}));
}

// Several cases put a harmless ok.txt ahead of the offending entry. An extractor that moved files
// into the target while still reading would leave ok.txt there and fail the listing.
TEST_F(ZipExtractorTest, UnsafeOrBrokenArchivesChangeNothingAnywhere) {
    struct Case {
        const char* label;
        std::vector<ZipMember> members;
        // 0 for no limit; the last case allows 10,000 bytes against the 100,001 its two members
        // hold.
        uint64_t maxBytes;
        const char* why;  // part of the reason given
    };
    // The link case carries S_IFLNK in its mode and the path linked to as its content, which is
    // how a ZIP holds a symbolic link. In the last case the 100,000 zero bytes compress to far
    // less than 10,000, so it is the unpacked size that breaks the limit, not the size of the
    // archive.
    const std::vector<Case> cases = {
        {.label = "parent segment", .members = {{"ok.txt", "a", false}, {"../escaped.txt", "x", false}}, .maxBytes = 0,
         .why = "unsafe entry name"},
        {.label = "inner parent segment", .members = {{"a/../../escaped.txt", "x", false}}, .maxBytes = 0,
         .why = "unsafe entry name"},
        {.label = "absolute name", .members = {{"ok.txt", "a", false}, {"/tmp/escaped.txt", "x", false}},
         .maxBytes = 0, .why = "unsafe entry name"},
        {.label = "drive letter", .members = {{"C:escaped.txt", "x", false}}, .maxBytes = 0,
         .why = "unsafe entry name"},
        {.label = "backslash", .members = {{"ok.txt", "a", false}, {"..\\escaped.txt", "x", false}}, .maxBytes = 0,
         .why = "unsafe entry name"},
        {.label = "symbolic link", .members = {{"ok.txt", "a", false}, {"link", "/etc", false, S_IFLNK | 0777}},
         .maxBytes = 0, .why = "symbolic link"},
        {.label = "more than the allowed total",
         .members = {{"ok.txt", "a", false}, {"big.bin", std::string(100000, '\0'), true}}, .maxBytes = 10000,
         .why = "more than 10000 bytes"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IOTestSupport::writeZip(archive, c.members)) << c.label;
        std::string reason;
        EXPECT_FALSE(ZipExtractor::extract(archive, target, c.maxBytes, reason)) << c.label;
        // Matching the reason makes sure the case failed for the rule it is about and not because
        // the archive could not be read at all.
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.label << ": " << reason;
        // Listed from the root and not from the target, so a file that climbed out into docs, or a
        // staging folder left there, shows up too.
        EXPECT_EQ(filesBelow(root.path()),
                  (std::vector<std::string>{"docs", "docs/pack.zip", "docs/target", "docs/target/existing.txt"}))
            << c.label;
    }
}

TEST_F(ZipExtractorTest, DamagedDataIsRefused) {
    std::string body(3000, 'q');
    // first.txt stays intact in the archive with the flipped byte and precedes the damaged entry,
    // so it reveals whether good entries reach the target before a later one fails.
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {{"first.txt", "fine", false}, {"stored.bin", body, false}}));
    std::string bytes = IOTestSupport::readBytes(archive);
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string flipped = bytes;
    size_t at = IOTestSupport::findHeader(bytes, "stored.bin", false);
    // Without this stop, npos would go into the index below and point outside the data.
    ASSERT_NE(at, std::string::npos);
    // A local header has 30 fixed bytes, followed here by the 10 characters of stored.bin, so this
    // is the byte at offset 100 of the 3,000. The XOR turns q into Q and leaves all lengths as
    // they were.
    flipped[at + 30 + 10 + 100] ^= 0x20;  // inside the stored data: only the CRC-32 can tell
    // Cutting the file in half removes the directory that a ZIP keeps at its end. The last case
    // has the first two letters of a ZIP signature and nothing valid after them.
    const Case cases[] = {
        {.label = "CRC mismatch", .bytes = flipped},
        {.label = "truncated", .bytes = bytes.substr(0, bytes.size() / 2)},
        {.label = "not an archive", .bytes = "PK this is text"},
    };
    for (const Case& c : cases) {
        IOTestSupport::writeBytes(archive, c.bytes);
        std::string reason;
        EXPECT_FALSE(ZipExtractor::extract(archive, target, 0, reason)) << c.label;
        EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"existing.txt"})) << c.label;
        // The staging folder lies outside the target, so the listing above would not show it.
        EXPECT_FALSE(fs::exists(ZipExtractor::stagingFolderFor(archive))) << c.label;
    }
}

TEST_F(ZipExtractorTest, MoreEntriesThanAllowedAreRefusedBeforeWriting) {
    std::vector<ZipMember> members;
    // The loop includes kMaxEntries itself, which makes one entry too many. The entries are empty,
    // so their count is the only limit they can break.
    for (int i = 0; i <= ZipExtractor::kMaxEntries; ++i) members.push_back({"e" + std::to_string(i), "", false});
    ASSERT_TRUE(IOTestSupport::writeZip(archive, members));
    std::string reason;
    EXPECT_FALSE(ZipExtractor::extract(archive, target, 0, reason));
    EXPECT_NE(reason.find("entries"), std::string::npos) << reason;
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"existing.txt"}));
}

// What a caller holds an archive to beyond its size, each refused before a
// byte is written: other clients' names beside the target, nesting, the new
// files and folders left to make, the disk left to take (every file and new
// folder a block at least), and a name that is both a file and a folder.
TEST_F(ZipExtractorTest, AnArchivePastItsCallersLimitsChangesNothing) {
    std::vector<ZipMember> smallFiles;
    // Twenty files of one byte in a folder the target does not have yet; two cases below use them,
    // one for the entry limit and one for the disk limit.
    for (int i = 0; i < 20; ++i) smallFiles.push_back({"Content/f" + std::to_string(i), "x", false});
    std::string deep;
    // One level more than kMaxDepth, since the loop includes the limit. The name ends in a slash,
    // so it is a folder with no file in it, and depth must be checked for folders as well.
    for (int i = 0; i <= ZipExtractor::kMaxDepth; ++i) deep += "d/";
    ZipExtractor::Limits reserved;
    // One name is tried as a plain file and the other as a folder on the way to a file; both must
    // be refused.
    reserved.reservedNames = {"zorbiap-v4", "Localized_VO"};
    ZipExtractor::Limits fewEntries;
    fewEntries.maxNewEntries = 20;  // the 20 files and their folder make 21
    ZipExtractor::Limits littleDisk;
    // Each file takes a whole block for its one byte and the new Content folder takes one more, so
    // the archive misses the budget by a single block.
    littleDisk.maxDiskBytes = 20 * ZipExtractor::kBlockBytes;  // 20 bytes of content, 21 blocks of disk
    struct Case {
        const char* label;
        std::vector<ZipMember> members;
        ZipExtractor::Limits limits;
        const char* why;
        // Whether the outcome must blame the disk limit; true for just one case, so the flag
        // cannot be raised for refusals of other kinds.
        bool overDisk;
    };
    const std::vector<Case> cases = {
        {.label = "a plain file named like another client's folder",
         .members = {{"Content/a.txt", "a", false}, {"zorbiap-v4", "x", false}}, .limits = reserved,
         .why = "another client's", .overDisk = false},
        {.label = "a file in another client's folder",
         .members = {{"Localized_VO/Content/a.ogg", "x", false}}, .limits = reserved, .why = "another client's",
         .overDisk = false},
        {.label = "an empty folder deeper than allowed", .members = {{deep, "", false}}, .limits = {},
         .why = "nested deeper", .overDisk = false},
        {.label = "more files and folders than left", .members = smallFiles, .limits = fewEntries,
         .why = "files and folders", .overDisk = false},
        {.label = "more disk than left", .members = smallFiles, .limits = littleDisk, .why = "bytes of disk",
         .overDisk = true},
        {.label = "a file and a folder of one name",
         .members = {{"Content/a", "x", false}, {"Content/a/b", "y", false}}, .limits = {},
         .why = "both a file and a folder", .overDisk = false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IOTestSupport::writeZip(archive, c.members)) << c.label;
        std::string reason;
        ZipExtractor::Outcome outcome;
        EXPECT_FALSE(ZipExtractor::extract(archive, target, c.limits, reason, outcome)) << c.label;
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.label << ": " << reason;
        EXPECT_EQ(outcome.overDiskBound, c.overDisk) << c.label;
        // A limit that was exceeded is a refusal, not a failed write, and a caller can tell the
        // two apart by this flag.
        EXPECT_FALSE(outcome.writeFailed) << c.label;
        EXPECT_EQ(filesBelow(root.path()),
                  (std::vector<std::string>{"docs", "docs/pack.zip", "docs/target", "docs/target/existing.txt"}))
            << c.label;
    }
}

// The disk an archive takes is reckoned in whole blocks, a folder the target
// has already costing nothing: what a pack's budget adds up.
TEST_F(ZipExtractorTest, TheDiskAnArchiveTakesIsCountedInBlocks) {
    // Made beforehand so that Content costs neither an entry nor a block; only its two files and
    // the empty folder count.
    fs::create_directories(target + "/Content");
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {{"Content/a.txt", "a", false},
                                                 {"Content/b.bin", std::string(ZipExtractor::kBlockBytes + 1, 'b'), true},
                                                 {"Content/empty/", "", false}}));
    ZipExtractor::Limits limits;
    // Both limits equal exactly what the archive needs, so this also shows that reaching a limit
    // is allowed and only passing it is refused.
    limits.maxDiskBytes = 4 * ZipExtractor::kBlockBytes;
    limits.maxNewEntries = 3;
    std::string reason;
    ZipExtractor::Outcome outcome;
    ASSERT_TRUE(ZipExtractor::extract(archive, target, limits, reason, outcome)) << reason;
    EXPECT_EQ(outcome.newEntries, 3u);
    EXPECT_EQ(outcome.diskBytes, 4 * ZipExtractor::kBlockBytes);  // 1 + 2 + 1 blocks
    // Content bytes without rounding: 1 for a.txt and kBlockBytes + 1 for b.bin.
    EXPECT_EQ(outcome.unpackedBytes, ZipExtractor::kBlockBytes + 2);
}

// A link in the target where the archive would write is the player's: it is
// neither replaced nor written through, and the archive counts as a write
// that failed, not a damaged download.
TEST_F(ZipExtractorTest, ALinkInTheTargetIsLeftAsItIs) {
    const std::string mine = root / "mine";
    fs::create_directories(mine);
    IOTestSupport::writeFile(mine + "/photo.jpg", "the player's");
    // The link takes the place of a folder on the path to the entry, not of the entry itself, so
    // each step of the path has to be looked at. Following it would create Tovik/a.bin inside
    // mine.
    fs::create_directory_symlink(mine, target + "/Content");
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {{"Content/Tovik/a.bin", "new", false}}));
    std::string reason;
    ZipExtractor::Outcome outcome;
    EXPECT_FALSE(ZipExtractor::extract(archive, target, ZipExtractor::Limits(), reason, outcome));
    EXPECT_NE(reason.find("a link stands at"), std::string::npos) << reason;
    EXPECT_TRUE(outcome.writeFailed);
    EXPECT_TRUE(fs::is_symlink(target + "/Content"));
    // Nothing was written through the link, and what it leads to still holds its one file.
    EXPECT_EQ(filesBelow(mine), (std::vector<std::string>{"photo.jpg"}));
    EXPECT_FALSE(fs::exists(ZipExtractor::stagingFolderFor(archive)));
}

// The folder of the archive and the target named through other folders, as
// a player's user folder may be: each name unpacks where the system takes
// it (out of a link, ".." is the parent of the link's target), as the plain
// name does, and an entry that would climb out is refused under each.
TEST_F(ZipExtractorTest, AFolderNamedThroughOtherFoldersUnpacksAsThePlainName) {
    fs::create_directories(root / "sub");
    fs::create_directories(root / "deep/inner");
    // From link, which leads to deep/inner, a step up reaches deep, so link/../docs is deep/docs.
    // Shortening the name as text would give docs and unpack in the wrong place.
    fs::create_directory_symlink(root / "deep/inner", root / "link");
    struct Case {
        const char* label;
        const char* named;   // the folder holding the archive and the target, below root
        const char* folder;  // the folder that name reaches
    } cases[] = {
        {.label = "plain", .named = "docs", .folder = "docs"},
        {.label = "a parent step", .named = "sub/../docs", .folder = "docs"},
        {.label = "a dot and a doubled slash", .named = "./docs/", .folder = "docs"},
        {.label = "a parent step out of a link", .named = "link/../docs", .folder = "deep/docs"},
    };
    for (const Case& c : cases) {
        const std::string folder = root / c.folder;
        const std::string named = root / c.named;
        fs::create_directories(folder + "/target");
        ASSERT_TRUE(IOTestSupport::writeZip(folder + "/pack.zip", {{"Content/", "", false}, {"Content/a.txt", "a", true}}))
            << c.label;
        std::string reason;
        // The archive is written through the plain folder but unpacked through the other name, so
        // the check below proves that both reach the same place.
        EXPECT_TRUE(ZipExtractor::extract(named + "/pack.zip", named + "/target", 0, reason)) << c.label << ": " << reason;
        EXPECT_EQ(IOTestSupport::readBytes(folder + "/target/Content/a.txt"), "a") << c.label;

        // From target, a/../../up.txt steps into a, back out, and then up into the folder itself,
        // which is where up.txt is looked for below.
        ASSERT_TRUE(IOTestSupport::writeZip(folder + "/pack.zip", {{"ok.txt", "a", false}, {"a/../../up.txt", "x", false}}))
            << c.label;
        EXPECT_FALSE(ZipExtractor::extract(named + "/pack.zip", named + "/target", 0, reason)) << c.label;
        EXPECT_NE(reason.find("unsafe entry name"), std::string::npos) << c.label << ": " << reason;
        EXPECT_FALSE(fs::exists(folder + "/target/ok.txt")) << c.label;
        EXPECT_FALSE(fs::exists(folder + "/up.txt")) << c.label;
        // Three of the names lead to the same docs folder; without this, a.txt from an earlier
        // case could pass for the result of the next.
        fs::remove_all(folder + "/target/Content");
    }
}

// Dots count only when they form a whole segment, so a..b/c passes while a/./b does not, even
// though the latter would stay inside. A trailing slash marks a folder and is allowed. A segment
// of 255 characters passes and one of 300 is refused, wherever it stands in the name.
TEST(ZipExtractorNames, OnlyRelativeNamesThatStayInside) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"Content/Tovik/a.png", true}, {"a..b/c", true},     {"dir/", true},       {"", false},
        {"..", false},                 {"a/../..", false},   {"/abs", false},      {"a\\b", false},
        {"c:/x", false},               {"Z:x", false},       {".", false},         {"a/./b", false},
        {"./", false},                 {"a/" + std::string(255, 'n'), true},
        {"a/" + std::string(300, 'n') + "/b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZipExtractor::isSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
