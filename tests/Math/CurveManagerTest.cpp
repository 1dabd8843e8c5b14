/*
 * Drives the curve manager through both of its inputs, single XML curve files and binary
 * collections, and checks what it caches, reports and drops. Fixture XML becomes curves, a writer
 * packs them into version 1 or 2 bytes, and these go back in from a file or straight from memory
 * to the version's reader. Other tests build the bytes field by field, which pins the layout
 * independently of the writer. The manager is shared by the whole process, so its maps and lists
 * are emptied around each test, and tests that load several times empty them between rounds.
 */
#include "CurveTestSupport.h"

#include "Math/CurveCollectionWriter.h"
#include "Math/CurveManager.h"
#include "Math/CurveTweenedLinear.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

using namespace Quendal;
using namespace CurveTestSupport;

namespace {

// Target for the manager's callbacks. It copies the name, the curve handle or the whole parameter
// struct out of the untyped pointer, so nothing recorded depends on that pointer staying valid
// after the callback returns.
struct Recorder {
    std::vector<std::string> curveNames;
    std::vector<SharedPtr<Curve>> curves;
    std::vector<CurveCollectionLoadedParameters> collections;

    void curveLoaded(void* data) {
        auto* parameters = static_cast<CurveLoadedParameters*>(data);
        curveNames.push_back(parameters->name);
        curves.push_back(parameters->curve);
    }
    void collectionLoaded(void* data) {
        collections.push_back(*static_cast<CurveCollectionLoadedParameters*>(data));
    }
};

// Little-endian bytes of a hand-made collection.
struct Bytes {
    std::vector<char> data;

    // Appends the value's memory as it stands, so the width written is that of T and the byte
    // order is the host's. Callers name T for this reason: put<uint8_t>(1) adds one byte, while a
    // bare put(1) would add the size of an int and shift the fields after it.
    template <typename T>
    Bytes& put(T value) {
        const char* p = reinterpret_cast<const char*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    // The stored length counts the closing zero. "k" becomes the 32-bit number 2, then 'k' and a
    // zero byte, six bytes in all.
    Bytes& name(const std::string& text) {
        put<uint32_t>(static_cast<uint32_t>(text.size() + 1));
        data.insert(data.end(), text.begin(), text.end());
        data.push_back('\0');
        return *this;
    }
};

// Reads in binary mode so the text arrives byte for byte. A file that can't be opened gives an
// empty string, which shows up later as a null curve.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TOVIK_TEST_FIXTURES) + "/Curves/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "arc" is the Bezier one, which matters because a Bezier curve in a writer rules out the
// quantised forms.
const char* const kFixtureCurves[] = {"ramp", "bounce", "wave", "arc"};

class CurveManagerTest : public ::testing::Test {
protected:
    // Clearing before the test as well as after it means the starting state doesn't depend on what
    // ran earlier in the process.
    void SetUp() override { _reset(); }
    void TearDown() override {
        _reset();
        // Some tests raise the threshold to silence expected errors. Putting it back here also
        // covers a test that leaves early through a failed ASSERT, and later tests that capture
        // the log need it low.
        Logger::mMinimalSeverityToLog = 0;
    }

    // Empties the loaded and the pending containers together, because a curve's collectionId
    // refers to a collection entry. The default curve is left alone.
    static void _reset() {
        CurveManager* manager = CurveManager::getManager();
        manager->mCurves.clear();
        manager->mCollections.clear();
        manager->mPendingCurves.clear();
        manager->mPendingCollections.clear();
    }

    CurveManager* manager() { return CurveManager::getManager(); }

    // Loads through the public path and returns the success flag the callback reports. The
    // recorder is a local, so the callback has to arrive before this function returns; exactly one
    // call is expected, for failures too.
    bool load(const std::string& path) {
        Recorder recorder;
        manager()->loadCurveCollection(path, makeCallback(&recorder, &Recorder::collectionLoaded));
        EXPECT_EQ(recorder.collections.size(), 1u);
        // EXPECT doesn't stop the function, so the empty case is guarded here and below to avoid
        // indexing an empty vector.
        EXPECT_EQ(recorder.collections.empty() ? "" : recorder.collections[0].path, path);
        return !recorder.collections.empty() && recorder.collections[0].loaded;
    }

    // The curves the manager holds now, by name.
    std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& entry : manager()->mCurves) out.insert(entry.first);
        return out;
    }

    // Uses find because operator[] would insert an empty entry for an unknown name, and names()
    // would then report it.
    SharedPtr<Curve> curve(const std::string& name) {
        auto it = manager()->mCurves.find(name);
        return it == manager()->mCurves.end() ? SharedPtr<Curve>() : it->second.curve;
    }

    // A heap copy of exactly size bytes, so reading past it is caught.
    int loadBytes(int version, const std::vector<char>& bytes, size_t size) {
        // Passes only the first size bytes, so size must not exceed bytes.size(). The readers are
        // called directly, without a file or callback; 1 means loaded and 0 means refused.
        std::vector<char> copy(bytes.begin(), bytes.begin() + static_cast<long>(size));
        copy.shrink_to_fit();
        // A size of zero is passed as a null pointer, so the readers must check the size before
        // they touch the data.
        const char* data = copy.empty() ? nullptr : copy.data();
        if (version == 1) return manager()->_loadV1Collection("mem", data, static_cast<unsigned>(size));
        return manager()->_loadV2Collection("mem", data, static_cast<unsigned>(size));
    }

    // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper,
    // and the calling test carries on with a partly filled writer. Pass false for withBezier when
    // the test needs quantised or per-curve output.
    static void addFixtures(CurveCollectionWriter& writer, bool withBezier) {
        for (const char* name : kFixtureCurves) {
            if (!withBezier && std::string(name) == "arc") continue;
            SharedPtr<Curve> curve = curveFromXml(fixture(std::string(name) + ".xml"));
            ASSERT_FALSE(curve.isNull()) << name;
            ASSERT_TRUE(writer.addCurve(name, curve));
        }
    }

    TempDir mDir;
};

// Compares what the curves evaluate to instead of their stored keys, so tangents, easings and
// handles are covered in one pass. Sampling runs from -1 to about 3 in steps of 0.05, and the
// message gives the position that differs.
void expectSameEverywhere(const Curve& expected, const Curve& actual, const std::string& what) {
    for (float x = -1.0f; x <= 3.0f; x += 0.05f) {
        EXPECT_FLOAT_EQ(actual.evaluate(x), expected.evaluate(x)) << what << " at " << x;
    }
}

}  // namespace

TEST_F(CurveManagerTest, CurveFileIsReadOnceAndThenServedAtOnce) {
    std::string path = mDir.write("ramp.xml", fixture("ramp.xml"));
    Recorder recorder;
    SharedPtr<Curve> first;
    // The curve handle is filled and the callback made before getCurve returns, so both can be
    // checked on the next lines.
    manager()->getCurve(&first, path, makeCallback(&recorder, &Recorder::curveLoaded));
    ASSERT_EQ(recorder.curveNames.size(), 1u);
    EXPECT_EQ(recorder.curveNames[0], path);
    EXPECT_EQ(recorder.curves[0], first);
    EXPECT_FLOAT_EQ(first->evaluate(0.25f), 1.0f);
    // -1 marks a curve that came from its own file and belongs to no collection, so it matches no
    // collection being unloaded.
    EXPECT_EQ(manager()->mCurves[path].collectionId, -1);

    // The file is gone now: a second request is served from the cache, before getCurve returns.
    std::remove(path.c_str());
    SharedPtr<Curve> second;
    manager()->getCurve(&second, path, makeCallback(&recorder, &Recorder::curveLoaded));
    EXPECT_EQ(recorder.curveNames.size(), 2u);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(manager()->mPendingCurves.empty());
}

// The two failures differ on purpose. An unreadable file hands out the default curve without a
// callback and without caching, so a later request tries again. A file that was read but holds no
// curve does call back, and its default curve is cached under the path.
TEST_F(CurveManagerTest, UnreadableOrCurvelessFileLeavesTheDefaultCurve) {
    std::string path = mDir / "late.xml";
    Recorder recorder;
    SharedPtr<Curve> curve;
    testing::internal::CaptureStderr();
    manager()->getCurve(&curve, path, makeCallback(&recorder, &Recorder::curveLoaded));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not read curve file"), std::string::npos);
    EXPECT_EQ(curve, manager()->mDefaultCurve);
    // The default curve evaluates to 0, so a caller that never checks for failure still gets a
    // usable number.
    EXPECT_EQ(curve->evaluate(1.0f), 0.0f);
    EXPECT_TRUE(recorder.curveNames.empty());
    EXPECT_TRUE(manager()->mPendingCurves.empty());

    // Once the file arrives, the next request reads it.
    mDir.write("late.xml", fixture("ramp.xml"));
    manager()->getCurve(&curve, path, makeCallback(&recorder, &Recorder::curveLoaded));
    EXPECT_EQ(recorder.curveNames.size(), 1u);
    EXPECT_FLOAT_EQ(curve->evaluate(0.5f), 2.0f);

    // A file with no curve in it: logged, the default curve handed out and cached.
    std::string other = mDir.write("sprite.xml", "<Sprite/>");
    testing::internal::CaptureStderr();
    manager()->getCurve(&curve, other, makeCallback(&recorder, &Recorder::curveLoaded));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("holds no usable curve"), std::string::npos);
    EXPECT_EQ(curve, manager()->mDefaultCurve);
    EXPECT_EQ(recorder.curves.back(), manager()->mDefaultCurve);
    EXPECT_EQ(manager()->mCurves.count(other), 1u);
}

// With flags 0 both versions store full floats and the post-loop, so the loaded curves must match
// the originals closely, Bezier included. Starting each round empty ensures the second version
// isn't checked against curves left by the first.
TEST_F(CurveManagerTest, FullCollectionsRoundTripExactlyInBothVersions) {
    CurveCollectionWriter writer;
    addFixtures(writer, true);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        _reset();
        std::string path = mDir / ("full" + std::to_string(version) + ".bin");
        ASSERT_TRUE(writer.writeToFile(path, version, 0));
        ASSERT_TRUE(load(path));
        for (const char* name : kFixtureCurves) {
            SharedPtr<Curve> original = curveFromXml(fixture(std::string(name) + ".xml"));
            SharedPtr<Curve> loaded = curve(name);
            ASSERT_FALSE(loaded.isNull()) << name;
            EXPECT_EQ(loaded->getKind(), original->getKind());
            EXPECT_EQ(loaded->mPostLoop, original->mPostLoop);
            expectSameEverywhere(*original, *loaded, name);
        }
        // Compares the function pointer itself, which shows that the easing was restored for the
        // right key even if two easings gave similar samples.
        auto bounce = static_pointer_cast<TweenedLinearCurve>(curve("bounce"));
        EXPECT_EQ(bounce->mEasingFunctions[1], Tweens::cubicEaseOutIn);
    }
}

// A quantised number is a fraction of its range, so one step is the range divided by 255 or 65535.
// A tolerance of 0.03 therefore allows ranges up to 0.03 * 255 = 7.65, and 1e-4 allows about 6.55.
// Fixtures with a wider spread would need wider tolerances.
TEST_F(CurveManagerTest, QuantisedCollectionsKeepKeysWithinOneStep) {
    struct Case {
        unsigned flags;
        float tolerance;
        bool tangents;
    };
    // Per-curve records without quantising keep plain floats, hence the zero tolerance. Those
    // three forms leave tangents and continuity out of the key, so the last column switches these
    // checks off.
    const Case cases[] = {{Curve::WF_QUANTISE_8, 0.03f, true},
                          {Curve::WF_QUANTISE_16, 1e-4f, true},
                          {Curve::WF_PER_CURVE_RECORDS, 0.0f, false},
                          {Curve::WF_PER_CURVE_RECORDS | Curve::WF_QUANTISE_8, 0.03f, false},
                          {Curve::WF_PER_CURVE_RECORDS | Curve::WF_QUANTISE_16, 1e-4f, false}};
    CurveCollectionWriter writer;
    // Leaving out the Bezier curve is essential: with it the writer would drop the flags to 0, and
    // the loop would test the full form five times.
    addFixtures(writer, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        _reset();
        std::string path = mDir / "quantised.bin";
        ASSERT_TRUE(writer.writeToFile(path, 2, c.flags));
        ASSERT_TRUE(load(path));
        for (const char* name : {"ramp", "bounce", "wave"}) {
            SharedPtr<Curve> original = curveFromXml(fixture(std::string(name) + ".xml"));
            SharedPtr<Curve> loaded = curve(name);
            ASSERT_EQ(loaded->mKeys.size(), original->mKeys.size()) << name;
            // These forms don't carry the post-loop, so a loaded curve is expected to be constant
            // whatever the fixture says.
            EXPECT_EQ(loaded->mPostLoop, CLT_CONSTANT);
            for (unsigned i = 0; i < original->mKeys.size(); ++i) {
                const CurveKey& a = original->mKeys[i];
                const CurveKey& b = loaded->mKeys[i];
                EXPECT_NEAR(b.getPosition(), a.getPosition(), c.tolerance) << name << " key " << i;
                EXPECT_NEAR(b.getValue(), a.getValue(), c.tolerance) << name << " key " << i;
                if (!c.tangents) continue;
                EXPECT_NEAR(b.getTangentOut(), a.getTangentOut(), c.tolerance) << name << " key " << i;
                EXPECT_EQ(b.getContinuity(), a.getContinuity()) << name << " key " << i;
            }
        }
        // Durations are rebuilt from the keys; the easing types travel as bytes.
        auto bounce = static_pointer_cast<TweenedLinearCurve>(curve("bounce"));
        // Evaluating mixes the errors of several positions and values, so the margin is four
        // steps. For the unquantised case it stays 0 and the result must be exact.
        EXPECT_NEAR(bounce->evaluate(0.3f), 0.25f, c.tolerance * 4);
        EXPECT_EQ(bounce->mEasingFunctions[2], Tweens::quinticEaseOut);
    }
}

// One Bezier curve decides the form of the whole collection: the requested quantising is dropped
// and the write still succeeds. Contradictory requests, in contrast, fail outright.
TEST_F(CurveManagerTest, BezierCurvesForceTheUnquantisedForm) {
    CurveCollectionWriter writer;
    addFixtures(writer, true);
    EXPECT_EQ(writer.effectiveFlags(Curve::WF_QUANTISE_8), 0u);
    std::vector<char> bytes;
    ASSERT_TRUE(writer.write(2, Curve::WF_QUANTISE_8, bytes));
    // Starts at a value the writer wouldn't produce, so a 0 afterwards must have come from the
    // bytes. The flags are the fourth 32-bit word of a version 2 header, after the magic, one
    // further word and the curve count, hence offset 12.
    uint32_t flags = 99;
    std::memcpy(&flags, bytes.data() + 12, 4);
    EXPECT_EQ(flags, 0u);
    // Version 1 has no quantised form, the two widths exclude each other, and a name can be added
    // to a writer once.
    EXPECT_FALSE(writer.write(1, Curve::WF_QUANTISE_8, bytes));
    EXPECT_FALSE(writer.write(2, Curve::WF_QUANTISE_8 | Curve::WF_QUANTISE_16, bytes));
    EXPECT_FALSE(writer.addCurve("ramp", curveFromXml(fixture("ramp.xml"))));
}

TEST_F(CurveManagerTest, EmptyCollectionsHaveTheirHeaderSizes) {
    struct Case {
        int version;
        unsigned flags;
        size_t size;
    };
    // Version 1 has two words, 8 bytes, and version 2 has four, 16 bytes. Flag 1 or 2 adds two
    // ranges of two floats, giving 32. Flag 4 adds a record count, giving 20, and two records of 9
    // bytes: a one-byte id and two floats.
    const Case cases[] = {{1, 0, 8}, {2, 0, 16}, {2, 1, 32}, {2, 2, 32}, {2, 4, 20 + 2 * 9}};
    CurveCollectionWriter empty;
    for (const Case& c : cases) {
        std::vector<char> bytes;
        ASSERT_TRUE(empty.write(c.version, c.flags, bytes));
        EXPECT_EQ(bytes.size(), c.size) << c.version << "/" << c.flags;
        // A collection without curves is valid and loads, which keeps "empty" apart from
        // "refused".
        EXPECT_EQ(loadBytes(c.version, bytes, bytes.size()), 1) << c.version << "/" << c.flags;
    }
}

TEST_F(CurveManagerTest, QuantisedFieldsDecodeWithTheirRecords) {
    // The header is followed by the value range -1 to 1 and the time range 0 to 2. Tangents share
    // the value range.
    Bytes bytes;
    bytes.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V2).put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(1);
    bytes.put<float>(-1.0f).put<float>(1.0f).put<float>(0.0f).put<float>(2.0f);
    bytes.name("q").put<uint8_t>(Curve::CK_LINEAR).put<uint8_t>(0).put<uint32_t>(1);
    // The key's bytes are position, value, tangent in, tangent out and continuity. Position 255 is
    // the top of 0 to 2, so 2. Value 128 gives -1 + 2 * 128 / 255, about 0.0039, so zero isn't hit
    // exactly. Tangent bytes 0 and 255 give -1 and 1.
    bytes.put<uint8_t>(255).put<uint8_t>(128).put<uint8_t>(0).put<uint8_t>(255).put<int8_t>(1);
    ASSERT_EQ(loadBytes(2, bytes.data, bytes.data.size()), 1);
    const CurveKey& key = curve("q")->mKeys[0];
    EXPECT_FLOAT_EQ(key.getPosition(), 2.0f);
    EXPECT_NEAR(key.getValue(), 0.0039f, 1e-4f);
    EXPECT_FLOAT_EQ(key.getTangentIn(), -1.0f);
    EXPECT_FLOAT_EQ(key.getTangentOut(), 1.0f);
    EXPECT_EQ(key.getContinuity(), CC_STEP);

    // Per-curve records: selector 2 picks record 1 for values, record 3 is the time.
    Bytes perCurve;
    perCurve.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V2).put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(5);
    perCurve.put<uint32_t>(3);
    perCurve.put<uint8_t>(0).put<float>(0.0f).put<float>(1.0f);
    perCurve.put<uint8_t>(1).put<float>(10.0f).put<float>(20.0f);
    perCurve.put<uint8_t>(3).put<float>(0.0f).put<float>(5.1f);
    perCurve.name("p").put<uint8_t>(Curve::CK_HERMITE).put<uint8_t>(2).put<uint32_t>(1);
    // Keys in this form hold a position and a value only. Position 50 gives 50 / 255 * 5.1 = 1
    // through the time record, and value 255 is the top of 10 to 20. Had record 0 been picked, the
    // value would be 1 instead of 20.
    perCurve.put<uint8_t>(50).put<uint8_t>(255);
    ASSERT_EQ(loadBytes(2, perCurve.data, perCurve.data.size()), 1);
    EXPECT_FLOAT_EQ(curve("p")->mKeys[0].getPosition(), 1.0f);
    EXPECT_FLOAT_EQ(curve("p")->mKeys[0].getValue(), 20.0f);
}

TEST_F(CurveManagerTest, TruncatedOrPaddedCollectionsAreRefusedWithoutOverreading) {
    // Keeps the many expected refusals out of the test output; TearDown restores the threshold.
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    CurveCollectionWriter writer;
    addFixtures(writer, false);
    struct Case {
        int version;
        unsigned flags;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 5}};
    for (const Case& c : cases) {
        _reset();
        std::vector<char> bytes;
        ASSERT_TRUE(writer.write(c.version, c.flags, bytes));
        // Tries every possible cut, from no bytes up to one byte short, so the data ends once
        // inside each field of each form.
        for (size_t size = 0; size < bytes.size(); ++size) {
            ASSERT_EQ(loadBytes(c.version, bytes, size), 0) << c.version << "/" << c.flags << " cut at " << size;
        }
        // Checked after all the cuts: a reader that fails halfway must not leave the curves it had
        // already decoded, or a collection entry, in the manager.
        EXPECT_TRUE(manager()->mCurves.empty());
        EXPECT_TRUE(manager()->mCollections.empty());
        // One spare byte is refused too, so a reader has to use up its input exactly. Loading the
        // same buffer without that byte then succeeds, which shows the byte was the reason. The
        // successful load comes last because it fills the manager.
        bytes.push_back(0);
        EXPECT_EQ(loadBytes(c.version, bytes, bytes.size()), 0);
        EXPECT_EQ(loadBytes(c.version, bytes, bytes.size() - 1), 1);
    }

    // Through the manager: the callback hears {path, false}.
    std::vector<char> bytes;
    writer.write(1, 0, bytes);
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(load(mDir.write("cut.bin", bytes)));
    // The length is given because the text contains zero bytes; without it the string would end
    // after four and the test would become another truncation case.
    EXPECT_FALSE(load(mDir.write("magic.bin", std::string("\x01\x02\x03\x04\x00\x00\x00\x00", 8))));
    // Unlike a missing curve file, a missing collection does reach the callback, with loaded
    // false.
    EXPECT_FALSE(load(mDir / "absent.bin"));
    EXPECT_TRUE(manager()->mPendingCollections.empty());
}

TEST_F(CurveManagerTest, HostileCountsAndUnknownValuesAreRefused) {
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    struct Case {
        const char* what;
        int version;
        Bytes bytes;
    };
    Bytes hugeCurveCount;
    // Announces 4294967295 curves with no bytes behind them, so the count has to be checked
    // against the remaining data before it sizes anything.
    hugeCurveCount.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V1).put<uint32_t>(0xFFFFFFFFu);
    Bytes hugeName;
    // This length is 16 below 2^32, so adding it to an offset of 16 or more in 32 bits wraps round
    // to a small number and a plain "offset + length <= size" test could pass.
    hugeName.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V1).put<uint32_t>(1).put<uint32_t>(0xFFFFFFF0u);
    Bytes hugeKeys;
    hugeKeys.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V1).put<uint32_t>(1).name("k").put<uint32_t>(2);
    // 0x20000000 keys times 8 is exactly 2^32, so a byte count computed in 32 bits becomes 0 for
    // any key size that is a multiple of 8 and would seem to fit.
    hugeKeys.put<uint32_t>(0x20000000u).put<uint32_t>(0).put<uint32_t>(0);
    Bytes unknownKind;
    unknownKind.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V1).put<uint32_t>(1).name("k").put<uint32_t>(7);
    unknownKind.put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(0).put<float>(0).put<float>(0);
    Bytes unknownSelector;
    // The curve has no keys, so the selector must be refused on its own account and not merely
    // when a key is decoded with it.
    unknownSelector.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V2).put<uint32_t>(0).put<uint32_t>(1);
    unknownSelector.put<uint32_t>(4).put<uint32_t>(0).name("k").put<uint8_t>(2).put<uint8_t>(4).put<uint32_t>(0);
    Bytes hugeRecords;
    hugeRecords.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V2).put<uint32_t>(0).put<uint32_t>(0);
    // 0x7FFFFFFF records of 9 bytes exceed 32 bits, so this product must not be computed in that
    // width either.
    hugeRecords.put<uint32_t>(4).put<uint32_t>(0x7FFFFFFFu);
    const Case cases[] = {{"curve count", 1, hugeCurveCount}, {"name length", 1, hugeName},
                          {"key count", 1, hugeKeys},         {"kind", 1, unknownKind},
                          {"selector", 2, unknownSelector},   {"record count", 2, hugeRecords}};
    for (const Case& c : cases) {
        EXPECT_EQ(loadBytes(c.version, c.bytes.data, c.bytes.data.size()), 0) << c.what;
    }

    // Both records are complete and differ only in their upper bound. An id must be unique, since
    // a curve's selector would otherwise have two ranges to choose from.
    Bytes duplicateIds;
    duplicateIds.put<uint32_t>(CurveManager::COLLECTION_MAGIC_V2).put<uint32_t>(0).put<uint32_t>(0);
    duplicateIds.put<uint32_t>(4).put<uint32_t>(2);
    duplicateIds.put<uint8_t>(1).put<float>(0).put<float>(1).put<uint8_t>(1).put<float>(0).put<float>(2);
    // The threshold comes down again before the capture, because the test needs to see this
    // message.
    Logger::mMinimalSeverityToLog = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadBytes(2, duplicateIds.data, duplicateIds.data.size()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: Two compression records have the same id: [1]\n"),
              std::string::npos);
    EXPECT_TRUE(manager()->mCollections.empty());
}

TEST_F(CurveManagerTest, UnloadingInAnyOrderDropsExactlyThatCollectionsCurves) {
    // "shared" is in A and C; C loads later, so the name is C's.
    const std::vector<std::vector<std::string>> contents = {{"a1", "a2", "shared"}, {"b1"}, {"c1", "shared"}};
    std::vector<std::string> paths;
    for (size_t i = 0; i < contents.size(); ++i) {
        CurveCollectionWriter writer;
        for (const std::string& name : contents[i]) {
            // Each curve's constant value is the index of its collection, so evaluating "shared"
            // tells which collection supplied it.
            writer.addCurve(name, curveFromXml(linearXml("linear", "<Key position=\"0\" value=\"" +
                                                                        std::to_string(i) + "\"/>")));
        }
        paths.push_back(mDir / ("c" + std::to_string(i) + ".bin"));
        ASSERT_TRUE(writer.writeToFile(paths.back(), 2, 0));
    }
    // Works out the names that should remain. "shared" counts only while the third collection is
    // loaded: the later load replaced the first one's curve, and unloading the later one doesn't
    // bring it back. With only the first left, the answer is "a1" and "a2".
    auto expected = [&](const std::vector<bool>& loaded) {
        std::set<std::string> out;
        for (size_t i = 0; i < contents.size(); ++i) {
            if (!loaded[i]) continue;
            for (const std::string& name : contents[i]) {
                if (name != "shared" || i == 2) out.insert(name);
            }
        }
        return out;
    };

    // next_permutation stops after the last sorted order, so starting sorted is what makes the
    // loop cover all six.
    std::vector<int> order = {0, 1, 2};
    do {
        _reset();
        for (const std::string& path : paths) ASSERT_TRUE(load(path));
        EXPECT_EQ(curve("shared")->evaluate(0.0f), 2.0f);
        std::vector<bool> loaded = {true, true, true};
        for (int index : order) {
            manager()->unloadCurveCollection(paths[index]);
            loaded[index] = false;
            EXPECT_EQ(names(), expected(loaded)) << "after unloading " << index;
        }
        EXPECT_TRUE(manager()->mCollections.empty());
    } while (std::next_permutation(order.begin(), order.end()));

    // Unload an earlier collection, load another, unload the one in between:
    // the newest keeps its curves.
    _reset();
    // Guards the link between curves and collections. If ids were list positions, the second
    // collection would be 1, and after the first is unloaded the third would get 1 as well;
    // unloading the second would then drop the third's curves.
    ASSERT_TRUE(load(paths[0]));
    ASSERT_TRUE(load(paths[1]));
    manager()->unloadCurveCollection(paths[0]);
    ASSERT_TRUE(load(paths[2]));
    manager()->unloadCurveCollection(paths[1]);
    EXPECT_EQ(names(), (std::set<std::string>{"c1", "shared"}));
    manager()->unloadCurveCollection(paths[1]);  // no longer loaded: nothing happens
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(CurveManagerTest, ALoadedTwiceCollectionUnloadsItsFirstEntryOnly) {
    CurveCollectionWriter writer;
    addFixtures(writer, false);
    std::string path = mDir / "twice.bin";
    ASSERT_TRUE(writer.writeToFile(path, 1, 0));
    ASSERT_TRUE(load(path));
    // Keeps the first load's curve alive, both to show that the second load makes a new one and to
    // use it after everything is unloaded.
    SharedPtr<Curve> held = curve("ramp");
    ASSERT_TRUE(load(path));
    EXPECT_NE(curve("ramp"), held);  // the later load wins
    ASSERT_EQ(manager()->mCollections.size(), 2u);
    // Removes the older entry. Its curves were already replaced under the same names, so no name
    // disappears until the second unload.
    manager()->unloadCurveCollection(path);
    ASSERT_EQ(manager()->mCollections.size(), 1u);
    EXPECT_EQ(names().size(), 3u);  // the curves belong to the second load
    manager()->unloadCurveCollection(path);
    EXPECT_TRUE(names().empty());
    EXPECT_FLOAT_EQ(held->evaluate(0.25f), 1.0f);  // holders keep their curves
}

TEST_F(CurveManagerTest, CollectionCurvesAreAskedForByName) {
    CurveCollectionWriter writer;
    addFixtures(writer, true);
    std::string path = mDir / "named.bin";
    ASSERT_TRUE(writer.writeToFile(path, 2, 0));
    ASSERT_TRUE(load(path));
    Recorder recorder;
    SharedPtr<Curve> arc;
    // A collection's curve is found under its bare name, just as a file's curve is under its path,
    // so this request needs no file called "arc".
    manager()->getCurve(&arc, "arc", makeCallback(&recorder, &Recorder::curveLoaded));
    ASSERT_EQ(recorder.curveNames, std::vector<std::string>{"arc"});
    EXPECT_EQ(arc->getKind(), Curve::CK_BEZIER);
}

// The content tool, when it has been built beside this test binary.
TEST_F(CurveManagerTest, ToolWritesCollectionsThatLoadInBothVersions) {
    char self[4096] = {};
    // readlink doesn't end the text with a zero. The zero-filled buffer and the size less one keep
    // it terminated even when the path fills the space.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    // Located relative to the running binary, so the working directory doesn't matter:
    // /b/tests/run looks for /b/tests/../tools/curvepack.
    std::string tool = std::string(self).substr(0, std::string(self).rfind('/')) + "/../tools/curvepack";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "curvepack is built with the tests: " << tool;
    std::string fixtures = std::string(TOVIK_TEST_FIXTURES) + "/Curves/";
    // Flags 6 is 4 + 2, per-curve records with 16-bit numbers, which is why the value check below
    // allows 1e-3.
    for (const char* options : {"-v 1", "-v 2", "-v 2 -f 6"}) {
        _reset();
        std::string out = mDir / "tool.bin";
        // A plain path is stored under the file's name without its extension, and "renamed="
        // before a path sets the name instead, so "wave" must not appear in the result.
        std::string command = tool + " " + options + " -o " + out + " " + fixtures + "ramp.xml renamed=" + fixtures +
                              "wave.xml " + fixtures + "bounce.xml > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(load(out)) << options;
        EXPECT_EQ(names(), (std::set<std::string>{"bounce", "ramp", "renamed"})) << options;
        EXPECT_NEAR(curve("ramp")->evaluate(1.25f), 2.5f, 1e-3f) << options;
    }
    // A missing input has to give a non-zero exit status, so that a build script calling the tool
    // stops.
    std::string bad = tool + " -o " + (mDir / "bad.bin") + " " + fixtures + "missing.xml 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}
