/*
 * Checks that a zip archive can serve files through FileManager, also when members are damaged or
 * the archive does not open. A test writes an archive with writeZip, may spoil it with damage(),
 * then calls install() to register the handler and read() to send an exact-name request and
 * collect the reply. FileManager and PlatformManager are shared instances, so the fixture takes
 * the default handler out for the test and restores it and the device afterwards.
 */
#include "IO/FH_ZipFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipArchiveReader.h"
#include "IOTestSupport.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace IOTestSupport;

namespace {

const std::string TEXTURE_A = "texture A: a long enough run of bytes to be worth deflating, deflating, deflating";

class ZipFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FileManager::getInstancePtr();
        mManager->removeFileHandler(mManager->getDefaultHandler());
        PlatformManager::getInstancePtr()->resetToDefaults();
        mManager->updatePlatformTags();
        mArchivePath = mDir / "qndtex.bin";
    }

    void TearDown() override {
        // Unregistered before it is deleted, so the manager is not left with a pointer to a dead
        // object.
        if (mHandler != nullptr) mManager->removeFileHandler(mHandler);
        delete mHandler;
        mManager->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, mManager->getDefaultHandler());
        PlatformManager::getInstancePtr()->resetToDefaults();
        mManager->updatePlatformTags();
    }

    // Overwrites mHandler without deleting the old one, so a second call in one test needs the
    // first handler removed and deleted before it.
    void install(const std::string& prefix = "/Tovik/Textures/") {
        mHandler = new FileManager::FH_ZipFileSystem(mArchivePath, prefix);
        mManager->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, mHandler);
    }

    Receiver read(const std::string& path) {
        Receiver receiver;
        mManager->readFile(path, receiver.readCallback(), PropertyList(), FileManager::PP_EXACT_NAME);
        // The receiver is a local, so the reply has to arrive before readFile returns; the count
        // also catches a double reply.
        EXPECT_EQ(receiver.calls, 1);
        return receiver;
    }

    // Rewrites the archive with one member's stored bytes changed by edit.
    template <typename Edit>
    void damage(const std::string& member, Edit edit) {
        // The edit changes bytes in place: a different length would shift the offsets stored in
        // the directory. A failed ASSERT leaves only this method, not the test that called it.
        std::string bytes = readBytes(mArchivePath);
        size_t local = findHeader(bytes, member, false);
        size_t central = findHeader(bytes, member, true);
        ASSERT_NE(local, std::string::npos);
        ASSERT_NE(central, std::string::npos);
        edit(bytes, local, central);
        writeBytes(mArchivePath, bytes);
    }

    TempDir mDir;
    std::string mArchivePath;
    FileManager* mManager = nullptr;
    FileManager::FH_ZipFileSystem* mHandler = nullptr;
};

struct LookupCase {
    const char* request;
    bool found;
    const char* entry;
};

// "/a.qndtex" loses its slash, matches no member as "a.qndtex", and is found as
// "Tovik/Textures/a.qndtex" once the prefix is put in front. Only one slash is dropped, so
// "//Tovik/Textures/a.qndtex" misses, and letter case has to match.
TEST_F(ZipFileSystemTest, LooksUpWithoutTheLeadingSlashThenWithThePrefix) {
    ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/a.qndtex", TEXTURE_A, true},
                                        {"Tovik/Data/plain.txt", "stored bytes", false},
                                        {"top.txt", "top", false}}));
    install();
    const std::vector<LookupCase> cases = {
        {"/Tovik/Textures/a.qndtex", true, "Tovik/Textures/a.qndtex"},
        {"Tovik/Textures/a.qndtex", true, "Tovik/Textures/a.qndtex"},
        {"a.qndtex", true, "Tovik/Textures/a.qndtex"},
        {"/a.qndtex", true, "Tovik/Textures/a.qndtex"},
        {"/Tovik/Data/plain.txt", true, "Tovik/Data/plain.txt"},
        {"/top.txt", true, "top.txt"},
        {"/Tovik/Textures/A.qndtex", false, ""},
        {"/tovik/textures/a.qndtex", false, ""},
        {"//Tovik/Textures/a.qndtex", false, ""},
        {"/Tovik/Textures/", false, ""},
        {"", false, ""},
    };
    // Reading and asking for existence must settle on the same member. The reply's path stays as
    // requested, while actualPath is the member name, without a leading slash.
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.request);
        Receiver r = read(c.request);
        Receiver e;
        mManager->fileExists(c.request, e.existsCallback(), PropertyList(), FileManager::PP_EXACT_NAME);
        EXPECT_EQ(r.path, c.request);
        EXPECT_EQ(e.exists, c.found);
        if (!c.found) {
            EXPECT_EQ(r.result, FileManager::RC_FILE_NOT_FOUND);
            EXPECT_EQ(e.handlerName, "NOT_FOUND");
            continue;
        }
        EXPECT_EQ(r.result, FileManager::RC_SUCCESS);
        EXPECT_EQ(r.handlerName, "ZIP");
        EXPECT_EQ(r.actualPath, c.entry);
        EXPECT_EQ(e.actualPath, c.entry);
        EXPECT_EQ(e.handlerName, "ZIP");
    }
    EXPECT_EQ(read("/Tovik/Textures/a.qndtex").contents, TEXTURE_A);
    EXPECT_EQ(read("/Tovik/Data/plain.txt").contents, "stored bytes");
}

TEST_F(ZipFileSystemTest, APrefixWithoutLeadingSlashWorksTheSame) {
    ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/a.qndtex", TEXTURE_A, true}}));
    install("Tovik/Textures/");
    EXPECT_EQ(read("a.qndtex").contents, TEXTURE_A);
    EXPECT_EQ(read("/a.qndtex").contents, TEXTURE_A);
}

TEST_F(ZipFileSystemTest, MembersReadBackWholeInAnyOrder) {
    std::string big(70000, '\0');
    // The values repeat every 251 bytes, so the data deflates well, and 70000 bytes is more than a
    // 16-bit size can hold. Byte 2, for example, is 262 % 251 = 11.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) % 251);
    ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/big.qndtex", big, true},
                                        {"Tovik/Textures/empty.qndtex", "", false},
                                        {"Tovik/Textures/a.qndtex", TEXTURE_A, false}}));
    install();
    // Reading back and forth makes every open jump to a stored position.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(read("/Tovik/Textures/big.qndtex").contents, big);
        Receiver empty = read("/Tovik/Textures/empty.qndtex");
        EXPECT_EQ(empty.result, FileManager::RC_SUCCESS);
        EXPECT_EQ(empty.contents, "");
        EXPECT_EQ(read("/Tovik/Textures/a.qndtex").contents, TEXTURE_A);
    }
}

struct DamageCase {
    const char* label;
    bool deflate;
    void (*edit)(std::string& bytes, size_t local, size_t central);
};

// Data offset of a member whose local header has no extra field.
size_t dataAt(const std::string& bytes, size_t local) {
    // The fixed part of a local header is 30 bytes, with the name length at 26 and the extra field
    // length at 28. The 26 characters of "Tovik/Textures/a-HD.qndtex" put the data at local + 56
    // when there is no extra field.
    return local + 30 + readLE16(bytes, local + 26) + readLE16(bytes, local + 28);
}

TEST_F(ZipFileSystemTest, ADamagedMemberIsRefusedAndTheNextCandidateServed) {
    // The first edit flips one bit of a stored byte, turning the fourth letter of TEXTURE_A from t
    // to T; the sizes still agree, so the checksum has to give it away.
    const std::vector<DamageCase> cases = {
        {"stored bytes changed", false,
         [](std::string& b, size_t local, size_t) { b[dataAt(b, local) + 3] ^= 0x20; }},
        {"deflated stream broken", true,
         [](std::string& b, size_t local, size_t) {
             // An opening 0xff sets both block type bits, a combination deflate reserves as an
             // error.
             for (size_t i = 0; i < 6; ++i) b[dataAt(b, local) + i] = static_cast<char>(0xff);
         }},
        {"more bytes claimed than stored", true,
         [](std::string& b, size_t local, size_t central) {
             // Offsets 22 and 24 hold the unpacked size in the local header and the directory.
             // Both get the same wrong value, so the headers agree and the stream simply ends 40
             // bytes early.
             writeLE32(b, local + 22, static_cast<unsigned>(TEXTURE_A.size() + 40));
             writeLE32(b, central + 24, static_cast<unsigned>(TEXTURE_A.size() + 40));
         }},
        {"directory and local header disagree", false,
         [](std::string& b, size_t, size_t central) {
             writeLE32(b, central + 24, static_cast<unsigned>(TEXTURE_A.size() + 1));
         }},
        {"absurd size claimed", false,
         [](std::string& b, size_t local, size_t central) {
             writeLE32(b, local + 22, 0xfffffff0u);
             writeLE32(b, central + 24, 0xfffffff0u);
         }},
    };
    // With the retina flag a tagged request tries a-HD.qndtex before a.qndtex, so the damaged
    // member comes up first.
    PlatformManager::getInstancePtr()->platformFlags = PlatformManager::PF_RESOLUTION_RETINA;
    mManager->updatePlatformTags();
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/a-HD.qndtex", TEXTURE_A, c.deflate},
                                            {"Tovik/Textures/a.qndtex", "plain variant", true}}));
        damage("Tovik/Textures/a-HD.qndtex", c.edit);
        install();

        Receiver tagged;
        mManager->readFile("/Tovik/Textures/a.qndtex", tagged.readCallback());
        EXPECT_EQ(tagged.result, FileManager::RC_SUCCESS);
        EXPECT_EQ(tagged.path, "/Tovik/Textures/a.qndtex");
        EXPECT_EQ(tagged.contents, "plain variant");

        Receiver exact = read("/Tovik/Textures/a-HD.qndtex");
        EXPECT_EQ(exact.result, FileManager::RC_FILE_NOT_FOUND);
        EXPECT_FALSE(exact.hadBuffer);

        // A damaged member leaves the archive usable.
        EXPECT_EQ(read("/Tovik/Textures/a.qndtex").contents, "plain variant");

        mManager->removeFileHandler(mHandler);
        delete mHandler;
        mHandler = nullptr;
    }
}

// The second field is the file's content, with two special values: "" removes the file, and "cut"
// writes a valid archive and keeps its first half, which loses the end record that leads to the
// directory.
TEST_F(ZipFileSystemTest, AnArchiveThatDoesNotOpenServesNothing) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing", ""},
        {"not a zip", "just some text, no directory at all"},
        {"truncated", "cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string bytes;
        if (c.second == "cut") {
            ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/a.qndtex", TEXTURE_A, true}}));
            bytes = readBytes(mArchivePath);
            bytes.resize(bytes.size() / 2);
            writeBytes(mArchivePath, bytes);
        } else if (c.second.empty()) {
            std::remove(mArchivePath.c_str());
        } else {
            writeBytes(mArchivePath, c.second);
        }
        install();
        Receiver r = read("/Tovik/Textures/a.qndtex");
        EXPECT_EQ(r.result, FileManager::RC_FILE_NOT_FOUND);
        mManager->removeFileHandler(mHandler);
        delete mHandler;
        mHandler = nullptr;
    }
}

TEST_F(ZipFileSystemTest, RemovingTheHandlerEndsRequestsAtTheFileSystem) {
    ASSERT_TRUE(writeZip(mArchivePath, {{"Tovik/Textures/a.qndtex", TEXTURE_A, true}}));
    FileManager::FH_StandardFileSystem files;
    // Nothing is written under "loose", so this handler misses each request; it is asked before
    // the archive, whose priority number is higher.
    files.addBasePath(mDir / "loose", 1);
    mManager->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, &files);
    install();
    EXPECT_EQ(read("/Tovik/Textures/a.qndtex").handlerName, "ZIP");

    mManager->removeFileHandler(mHandler);
    Receiver after = read("/Tovik/Textures/a.qndtex");
    EXPECT_EQ(after.result, FileManager::RC_FILE_NOT_FOUND);
    mManager->removeFileHandler(&files);
}

TEST_F(ZipFileSystemTest, ReaderRefusesUnknownNamesAndANullArchive) {
    ASSERT_TRUE(writeZip(mArchivePath, {{"b.txt", "b", false}, {"a.txt", "a", false}}));
    ZipArchiveReader reader(mArchivePath);
    // Names come back sorted, although b.txt was written first.
    EXPECT_EQ(reader.getFilenames(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(reader.openFile("c.txt"));
    EXPECT_EQ(reader.getCurrentFileSize(), 0u);
    ASSERT_TRUE(reader.openFile("b.txt"));
    char byte = 0;
    // The call takes no buffer size; one char is enough because b.txt holds one byte.
    EXPECT_EQ(reader.readCurrentFile(&byte), 1);
    EXPECT_EQ(byte, 'b');

    ZipArchiveReader::FileLocation location{};
    EXPECT_EQ(wUnzLocateFileImmediate(nullptr, location), UNZ_PARAMERROR);
}

}  // namespace
