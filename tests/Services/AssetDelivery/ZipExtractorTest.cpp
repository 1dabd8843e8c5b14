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
    TempDir root;
    std::string target = root / "docs/target";
    std::string archive = root / "docs/pack.zip";

    void SetUp() override {
        fs::create_directories(target);
        IOTestSupport::writeFile(target + "/existing.txt", "kept");
    }
};

TEST_F(ZipExtractorTest, GoodArchiveMergesIntoTheTargetOverwritingFiles) {
    IOTestSupport::writeFile(target + "/Content/Tovik/readme.txt", "old text");
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {
                                                     {"Content/", "", false},
                                                     {"Content/Tovik/readme.txt", "new text", true},
                                                     {"Content/Tovik/data.bin", std::string(5000, 'x'), true},
                                                 }));
    std::string reason;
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

TEST_F(ZipExtractorTest, UnsafeOrBrokenArchivesChangeNothingAnywhere) {
    struct Case {
        const char* label;
        std::vector<ZipMember> members;
        uint64_t maxBytes;
        const char* why;  // part of the reason given
    };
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
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.label << ": " << reason;
        EXPECT_EQ(filesBelow(root.path()),
                  (std::vector<std::string>{"docs", "docs/pack.zip", "docs/target", "docs/target/existing.txt"}))
            << c.label;
    }
}

TEST_F(ZipExtractorTest, DamagedDataIsRefused) {
    std::string body(3000, 'q');
    ASSERT_TRUE(IOTestSupport::writeZip(archive, {{"first.txt", "fine", false}, {"stored.bin", body, false}}));
    std::string bytes = IOTestSupport::readBytes(archive);
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string flipped = bytes;
    size_t at = IOTestSupport::findHeader(bytes, "stored.bin", false);
    ASSERT_NE(at, std::string::npos);
    flipped[at + 30 + 10 + 100] ^= 0x20;  // inside the stored data: only the CRC-32 can tell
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
        EXPECT_FALSE(fs::exists(ZipExtractor::stagingFolderFor(archive))) << c.label;
    }
}

TEST_F(ZipExtractorTest, MoreEntriesThanAllowedAreRefusedBeforeWriting) {
    std::vector<ZipMember> members;
    for (int i = 0; i <= ZipExtractor::kMaxEntries; ++i) members.push_back({"e" + std::to_string(i), "", false});
    ASSERT_TRUE(IOTestSupport::writeZip(archive, members));
    std::string reason;
    EXPECT_FALSE(ZipExtractor::extract(archive, target, 0, reason));
    EXPECT_NE(reason.find("entries"), std::string::npos) << reason;
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"existing.txt"}));
}

TEST(ZipExtractorNames, OnlyRelativeNamesThatStayInside) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"Content/Tovik/a.png", true}, {"a..b/c", true},     {"dir/", true},       {"", false},
        {"..", false},                 {"a/../..", false},   {"/abs", false},      {"a\\b", false},
        {"c:/x", false},               {"Z:x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZipExtractor::isSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
