/*
 * Tests how the animation list loader follows a chain of base lists and where it stops. Each case
 * writes small XML lists into a temporary folder, loads the one named "a" and compares the root
 * ids the loader collected, along with what it logged. ChainRecorder receives the loader through
 * its completion callback and copies the ids out, because load deletes the loader before
 * returning. The last test checks buffer ownership on a single document.
 */
#include "Animation/SkeletalAnimation/AnimationListLoader.h"

#include "IO/XMLDocument.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace Quendal;

namespace {

// What the loader handed to its callback: the "id" of each document's root.
struct ChainRecorder {
    void done(void* data) {
        ++calls;
        auto* loader = static_cast<AnimationListLoader*>(data);
        for (const AnimationListLoader::AnimationListDocument* document : loader->mDocuments) {
            Property id;
            document->mXMLDocument->getRootIterator().getAttribute("id", id);
            ids.push_back(id.asString());
        }
    }

    int calls = 0;
    std::vector<std::string> ids;
};

class AnimationListLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated
        // copy of the pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-lists-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(nullptr, mkdtemp(name.data()));
        mDir = name.data();
        mSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    }

    void TearDown() override {
        Logger::mMinimalSeverityToLog = mSeverity;
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(mDir, ec);
    }

    std::string path(const std::string& name) const { return mDir + "/" + name + ".xml"; }

    // A list named id whose base is the list named base ("" for none); a
    // base starting with "!" is written as it stands.
    void list(const std::string& id, const std::string& base, const std::string& root = "AnimationList") {
        // For example, list("a", "b") writes a.xml with baseAnimationList set to the full path of
        // b.xml, while a base of "!../secret.xml" is written as ../secret.xml.
        std::string attribute;
        if (!base.empty()) attribute = " baseAnimationList=\"" + (base[0] == '!' ? base.substr(1) : path(base)) + "\"";
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a load can read it.
        std::ofstream(path(id)) << "<" << root << " id=\"" << id << "\"" << attribute << "><Scenes/></" << root
                                << ">";
    }

    // The documents a load of the named list ends with, and what it logged.
    std::pair<std::vector<std::string>, std::string> load(const std::string& id) {
        ChainRecorder recorder;
        AnimationListLoader* loader = new AnimationListLoader(makeCallback(&recorder, &ChainRecorder::done));
        // Capture covers just the load, so the returned log holds nothing from the setup.
        testing::internal::CaptureStderr();
        loader->_loadAnimationList(path(id));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(1, recorder.calls) << "the chain reports its end exactly once, before the load returns";
        delete loader;
        return {recorder.ids, log};
    }

    std::string mDir;
    int mSeverity = 0;
};

TEST_F(AnimationListLoaderTest, ChainOfBasesEndsWhereItMust) {
    // In the cycle case, a is read, then b; b names a again, which is already in the chain, so the
    // result is a, b and a logged message. In each failing case the documents read before the stop
    // are kept.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> lists;  // id, base[, root]
        std::vector<std::string> expected;
        const char* logged;  // "" for a clean load
    } cases[] = {
        {"named list first, then each base", {{"a", "b"}, {"b", "c"}, {"c", ""}}, {"a", "b", "c"}, ""},
        {"a missing base keeps what was read", {{"a", "gone"}}, {"a"}, "not found"},
        {"a missing list gives no documents", {}, {}, "not found"},
        {"a cycle through a base stops before repeating", {{"a", "b"}, {"b", "a"}}, {"a", "b"}, "own base"},
        {"a list naming itself", {{"a", "a"}}, {"a"}, "own base"},
        {"a base that is no list is refused", {{"a", "b"}, {"b", "", "Animations"}}, {"a"}, "no \"AnimationList\" root"},
        {"a base outside the content folders", {{"a", "!../secret.xml"}}, {"a"}, "not a content path"},
    };
    for (const Case& c : cases) {
        // Lists of the previous case must go: the a.xml of the missing-base case would otherwise
        // be found by the missing-list case after it.
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        for (const auto& l : c.lists) list(l[0], l[1], l.size() > 2 ? l[2] : "AnimationList");
        auto [ids, log] = load("a");
        EXPECT_EQ(c.expected, ids) << c.what;
        // Searching for an empty string succeeds in any log, so a clean load needs its own check
        // that nothing was logged.
        if (std::string(c.logged).empty()) {
            EXPECT_EQ("", log) << c.what;
        } else {
            EXPECT_NE(std::string::npos, log.find(c.logged)) << c.what << ": " << log;
        }
    }
}

TEST_F(AnimationListLoaderTest, DocumentOwnsItsBufferAndParsesOnlyLists) {
    const std::string text = "<AnimationList><Scenes/></AnimationList>";
    AnimationListLoader::AnimationListDocument document;
    // The buffer has no terminator, so parsing has to rely on the length passed along. The
    // document takes ownership, which is why the test never deletes it.
    char* buffer = new char[text.size()];
    text.copy(buffer, text.size());
    document.attachBufer(buffer, text.size());
    ASSERT_NE(nullptr, document.mXMLDocument);
    EXPECT_EQ(text.size(), document.mLength);

    // Replacing frees the first buffer (the sanitizer would report it);
    // an empty buffer parses nothing.
    document.attachBufer(new char[1], 0);
    // The earlier parse result must not survive the replacement either.
    EXPECT_EQ(nullptr, document.mXMLDocument);
}

}  // namespace
