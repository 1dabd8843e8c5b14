#include "Utilities/ValueTweaker.h"

#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

class ValueTweakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mFolder.path().empty());
        ValueTweaker::mTweakables.clear();
        ValueTweaker::mPendingMappings.clear();
    }
    void TearDown() override {
        ValueTweaker::mTweakables.clear();
        ValueTweaker::mPendingMappings.clear();
    }

    // Loads text as a tweak file and returns what was printed.
    std::string load(const std::string& text) {
        std::ofstream(mPath, std::ios::binary) << text;
        testing::internal::CaptureStdout();
        ValueTweaker::loadFromFile(mPath);
        return testing::internal::GetCapturedStdout();
    }

    const ValueTweaker::TweakableValue* find(const std::string& name) {
        auto it = ValueTweaker::mTweakables.find(name);
        return it == ValueTweaker::mTweakables.end() ? nullptr : &it->second;
    }

    // A fresh folder per test: CTest runs the cases side by side.
    TestSupport::TempDir mFolder;
    std::string mPath = mFolder / "tweakables.csv";
    int mOwner = 0;
    int mOtherOwner = 0;
};

}  // namespace

TEST_F(ValueTweakerTest, HeaderOnlyAndMissingFilesGiveNothing) {
    EXPECT_EQ(load("name;type;value\n"), "");
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());

    ValueTweaker::loadFromFile(mPath + ".missing");
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());
}

TEST_F(ValueTweakerTest, TakesOnlyLinesOfThreeFields) {
    std::string out = load(
        "Name;DataType;Value\n"
        "four;float;1;2\n"
        "two;float\n"
        "trailing;int;7;\n"
        "gravity;Vector2;-10 -10\n"
        "last;FLOAT;2.5");  // no final line feed
    EXPECT_EQ(find("four"), nullptr);
    EXPECT_EQ(find("two"), nullptr);
    ASSERT_NE(find("trailing"), nullptr);
    EXPECT_EQ(find("trailing")->mType, ValueTweaker::VDT_INT);
    EXPECT_EQ(find("trailing")->asInt(), 7);
    EXPECT_EQ(find("gravity")->asVector2(), Vector2(-10.0f, -10.0f));
    EXPECT_EQ(find("last")->mType, ValueTweaker::VDT_FLOAT);
    EXPECT_FLOAT_EQ(find("last")->asFloat(), 2.5f);
    EXPECT_NE(out.find("got elements! name[trailing]  datatype[int]  value[7]\n"), std::string::npos);
    EXPECT_EQ(out.find("four"), std::string::npos);
}

TEST_F(ValueTweakerTest, DataTypeNames) {
    struct Case {
        const char* text;
        ValueTweaker::ValueDataType type;
    } cases[] = {
        {"int", ValueTweaker::VDT_INT},         {"Float", ValueTweaker::VDT_FLOAT},
        {"VECTOR2", ValueTweaker::VDT_VECTOR2}, {"rect", ValueTweaker::VDT_RECT},
        {"Color", ValueTweaker::VDT_COLOR},     {"string", ValueTweaker::VDT_STRING},
        {"double", ValueTweaker::VDT_STRING},   {"", ValueTweaker::VDT_STRING},
    };
    for (const Case& c : cases) {
        std::string name = c.text;
        EXPECT_EQ(ValueTweaker::_StringToValueType(name), c.type) << c.text;
    }
}

TEST_F(ValueTweakerTest, ParsesEachTypeAndFallsBackToDefaults) {
    ValueTweaker::setTweakableValue("r", "1 2 3 4", ValueTweaker::VDT_RECT);
    ValueTweaker::setTweakableValue("c", "10 20 30", ValueTweaker::VDT_COLOR);
    ValueTweaker::setTweakableValue("bad", "abc", ValueTweaker::VDT_FLOAT);
    ValueTweaker::setTweakableValue("half", "5", ValueTweaker::VDT_VECTOR2);

    EXPECT_EQ(find("r")->asRect(), Rect(1.0f, 2.0f, 3.0f, 4.0f));
    // A short colour keeps the default white's 255 in the missing channels.
    EXPECT_EQ(find("c")->asColor(), Color(10, 20, 30, 255));
    EXPECT_EQ(find("bad")->asFloat(), 0.0f);
    EXPECT_EQ(find("half")->asVector2(), Vector2(5.0f, 0.0f));

    // Asking for another type than the value's gives that type's default.
    const ValueTweaker::TweakableValue* r = find("r");
    EXPECT_EQ(r->asInt(), 0);
    EXPECT_EQ(r->asFloat(), 0.0f);
    EXPECT_EQ(r->asVector2(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(find("c")->asRect(), Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(r->asColor(), Color(255, 255, 255, 255));
}

TEST_F(ValueTweakerTest, BindingWritesNowAndOnEveryUpdate) {
    load("h\nH;float;2.5\nG;vector2;0 -10\n");
    float h = -1.0f, h2 = -1.0f;
    Vector2 g;
    ValueTweaker::mapTweakableValue("H", &h, &mOwner);
    ValueTweaker::mapTweakableValue("G", &g, &mOwner);
    EXPECT_EQ(h, 2.5f);
    EXPECT_EQ(g, Vector2(0.0f, -10.0f));

    // A second owner's binding writes both variables.
    h = 0.0f;
    ValueTweaker::mapTweakableValue("H", &h2, &mOtherOwner);
    EXPECT_EQ(h, 2.5f);
    EXPECT_EQ(h2, 2.5f);

    // A reloaded file with the same type updates every bound variable.
    load("h\nH;float;3.0\n");
    EXPECT_EQ(h, 3.0f);
    EXPECT_EQ(h2, 3.0f);

    // Once removed, an owner's variable is left alone.
    ValueTweaker::removeMappingsForOwner(&mOwner);
    ValueTweaker::setTweakableValue("H", "4", ValueTweaker::VDT_FLOAT);
    EXPECT_EQ(h, 3.0f);
    EXPECT_EQ(h2, 4.0f);

    // Text that is not a number reaches bound variables as 0.
    ValueTweaker::setTweakableValue("H", "fast", ValueTweaker::VDT_FLOAT);
    EXPECT_EQ(h2, 0.0f);
}

TEST_F(ValueTweakerTest, RebindingAnOwnerReplacesItsVariable) {
    ValueTweaker::setTweakableValue("H", "1", ValueTweaker::VDT_FLOAT);
    float first = 0.0f, second = 0.0f;
    ValueTweaker::mapTweakableValue("H", &first, &mOwner);
    ValueTweaker::mapTweakableValue("H", &second, &mOwner);
    ValueTweaker::setTweakableValue("H", "2", ValueTweaker::VDT_FLOAT);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, 2.0f);
}

// A developer who typed the wrong type corrects the line while the game
// runs: the corrected line reaches what is bound to its type, whether that
// was bound before the wrong line was read or after, and the variables of
// the old type keep their value until a line of their type comes back.
TEST_F(ValueTweakerTest, ALineOfAnotherTypeRetypesTheValueAndReachesItsBindings) {
    Vector2 early(7.0f, 7.0f), late(7.0f, 7.0f);
    float h = 0.0f;
    int earlyOwner = 0, lateOwner = 0;
    ValueTweaker::mapTweakableValue("G", &early, &earlyOwner, -20.0f, 20.0f);
    const std::string mismatch = "Error!  trying to map a Vector2 to a tweakable (G) with mismatched type: 2\n";
    EXPECT_NE(load("h\nG;float;5\n").find(mismatch), std::string::npos);
    testing::internal::CaptureStdout();
    ValueTweaker::mapTweakableValue("G", &h, &mOwner);
    ValueTweaker::mapTweakableValue("G", &late, &lateOwner);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), mismatch);
    EXPECT_EQ(h, 5.0f);
    EXPECT_EQ(early, Vector2(7.0f, 7.0f));

    load("h\nG;vector2;0 10\n");
    EXPECT_EQ(find("G")->mType, ValueTweaker::VDT_VECTOR2);
    EXPECT_EQ(early, Vector2(0.0f, 10.0f));
    EXPECT_EQ(late, Vector2(0.0f, 10.0f));
    EXPECT_EQ(h, 5.0f);

    // Every later line of the type goes on reaching them, range and all.
    load("h\nG;vector2;-10 10\n");
    EXPECT_EQ(early, Vector2(-10.0f, 10.0f));
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    load("h\nG;vector2;0 99\n");
    Logger::mMinimalSeverityToLog = 0;
    EXPECT_EQ(early, Vector2(-10.0f, 10.0f));
    EXPECT_EQ(late, Vector2(0.0f, 99.0f));

    // And back: the float binding waited.
    load("h\nG;float;2\n");
    EXPECT_EQ(h, 2.0f);
    EXPECT_EQ(late, Vector2(0.0f, 99.0f));

    for (void* owner : {static_cast<void*>(&earlyOwner), static_cast<void*>(&lateOwner), static_cast<void*>(&mOwner)})
        ValueTweaker::removeMappingsForOwner(owner);
    EXPECT_TRUE(ValueTweaker::mPendingMappings.empty());
    EXPECT_TRUE(find("G")->mMappings.empty());
}

TEST_F(ValueTweakerTest, MismatchedOrUnknownBindingLeavesVariableAlone) {
    ValueTweaker::setTweakableValue("G", "1 2", ValueTweaker::VDT_VECTOR2);
    ValueTweaker::setTweakableValue("H", "3", ValueTweaker::VDT_FLOAT);
    float h = 7.0f;
    Vector2 g(7.0f, 7.0f);

    testing::internal::CaptureStdout();
    ValueTweaker::mapTweakableValue("G", &h, &mOwner);
    ValueTweaker::mapTweakableValue("H", &g, &mOwner);
    ValueTweaker::mapTweakableValue("nothing", &h, &mOwner);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out,
              "Error!  trying to map a float to a tweakable (G) with mismatched type: 3\n"
              "Error!  trying to map a Vector2 to a tweakable (H) with mismatched type: 2\n");
    EXPECT_EQ(h, 7.0f);
    EXPECT_EQ(g, Vector2(7.0f, 7.0f));
    EXPECT_TRUE(find("G")->mMappings.empty());
    EXPECT_EQ(find("nothing"), nullptr);
}

// Objects bind when they are made; a developer may add a name to the tweak
// file afterwards. The first value read for it reaches what is bound already,
// as a later value does; a binding of another type is reported then, and an
// owner gone before the read is left alone.
TEST_F(ValueTweakerTest, ANameReadAfterItWasBoundReachesTheBoundVariables) {
    float h = 7.0f, gone = 7.0f, wrongType = 7.0f;
    Vector2 g(7.0f, 7.0f);
    int goneOwner = 0, wrongOwner = 0;
    ValueTweaker::mapTweakableValue("H", &h, &mOwner, 0.0f, 10.0f);
    ValueTweaker::mapTweakableValue("G", &g, &mOwner);
    ValueTweaker::mapTweakableValue("H", &gone, &goneOwner);
    ValueTweaker::mapTweakableValue("G", &wrongType, &wrongOwner);
    ValueTweaker::removeMappingsForOwner(&goneOwner);
    EXPECT_EQ(find("H"), nullptr);  // not a tweakable until a file gives it

    const std::string out = load("h\nH;float;2.5\nG;vector2;0 10\n");
    EXPECT_NE(out.find("Error!  trying to map a float to a tweakable (G) with mismatched type: 3\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(h, 2.5f);
    EXPECT_EQ(g, Vector2(0.0f, 10.0f));
    EXPECT_EQ(gone, 7.0f);
    EXPECT_EQ(wrongType, 7.0f);
    // Only the binding of the other type waits, for a line of its type.
    ASSERT_EQ(ValueTweaker::mPendingMappings.size(), 1u);
    EXPECT_EQ(ValueTweaker::mPendingMappings["G"].count(&wrongOwner), 1u);
    ValueTweaker::removeMappingsForOwner(&wrongOwner);

    // From then on it is an ordinary binding, range and all.
    load("h\nH;float;4\nG;vector2;-10 -10\n");
    EXPECT_EQ(h, 4.0f);
    EXPECT_EQ(g, Vector2(-10.0f, -10.0f));
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    ValueTweaker::setTweakableValue("H", "11", ValueTweaker::VDT_FLOAT);
    Logger::mMinimalSeverityToLog = 0;
    EXPECT_EQ(h, 4.0f);
    ValueTweaker::removeMappingsForOwner(&mOwner);
}

TEST_F(ValueTweakerTest, CarriageReturnStaysInTheValue) {
    load("h\r\nname;string;Tovik\r\nspeed;float;1.25\r\n");
    EXPECT_EQ(find("name")->mText, "Tovik\r");
    EXPECT_FLOAT_EQ(find("speed")->asFloat(), 1.25f);
}

TEST_F(ValueTweakerTest, AValueOutsideABindingsRangeIsLoggedAndLeavesTheVariableAlone) {
    const struct {
        const char* name;
        ValueTweaker::ValueDataType type;
        const char* text;
        bool taken;
    } cases[] = {
        {.name = "inside", .type = ValueTweaker::VDT_FLOAT, .text = "2", .taken = true},
        {.name = "on the edge", .type = ValueTweaker::VDT_FLOAT, .text = "0.5", .taken = true},
        {.name = "below", .type = ValueTweaker::VDT_FLOAT, .text = "0.001", .taken = false},
        {.name = "above", .type = ValueTweaker::VDT_FLOAT, .text = "1e30", .taken = false},
        {.name = "not a number", .type = ValueTweaker::VDT_FLOAT, .text = "nan", .taken = false},
        {.name = "infinite", .type = ValueTweaker::VDT_FLOAT, .text = "-inf", .taken = false},
        {.name = "vector inside", .type = ValueTweaker::VDT_VECTOR2, .text = "1 -4", .taken = true},
        {.name = "vector not a number", .type = ValueTweaker::VDT_VECTOR2, .text = "nan nan", .taken = false},
        {.name = "one component outside", .type = ValueTweaker::VDT_VECTOR2, .text = "1 -400", .taken = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueTweaker::mTweakables.clear();
        ValueTweaker::setTweakableValue("V", c.type == ValueTweaker::VDT_FLOAT ? "1" : "1 1", c.type);
        float ranged = 0.0f, plain = 0.0f;
        Vector2 rangedVector, plainVector;
        if (c.type == ValueTweaker::VDT_FLOAT) {
            ValueTweaker::mapTweakableValue("V", &ranged, &mOwner, 0.5f, 5.0f);
            ValueTweaker::mapTweakableValue("V", &plain, &mOtherOwner);
        } else {
            ValueTweaker::mapTweakableValue("V", &rangedVector, &mOwner, -5.0f, 5.0f);
            ValueTweaker::mapTweakableValue("V", &plainVector, &mOtherOwner);
        }
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        ValueTweaker::setTweakableValue("V", c.text, c.type);
        const std::string log = testing::internal::GetCapturedStderr();
        Logger::mMinimalSeverityToLog = 0;
        const ValueTweaker::TweakableValue& value = *find("V");
        if (c.type == ValueTweaker::VDT_FLOAT) {
            EXPECT_EQ(ranged, c.taken ? value.asFloat() : 1.0f);
            // The plain binding takes any finite number, and only those.
            EXPECT_EQ(plain, std::isfinite(value.asFloat()) ? value.asFloat() : 1.0f);
        } else {
            EXPECT_EQ(rangedVector, c.taken ? value.asVector2() : Vector2(1, 1));
            const Vector2 v = value.asVector2();
            EXPECT_EQ(plainVector, std::isfinite(v.X) && std::isfinite(v.Y) ? v : Vector2(1, 1));
        }
        EXPECT_EQ(log.find("V value [") != std::string::npos, !c.taken) << log;
    }
}

// A tweak file is typed by hand while the game runs. One value of megabytes
// held the game for minutes: a line past the bound is skipped with its number
// logged, a file past the bound is refused whole, and an empty file (the
// developer emptied it) is no fault at all.
TEST_F(ValueTweakerTest, LongLinesAndLargeFilesAreRefusedAndAnEmptyFileIsNothing) {
    const std::string atBound = "at;string;" + std::string(ValueTweaker::kMaxLineLength - 10, 'x');
    const std::string pastBound = "past;float;" + std::string(ValueTweaker::kMaxLineLength, '1');
    const std::string filler(size_t(ValueTweaker::kMaxFileBytes), '#');
    const struct {
        const char* name;
        std::string text;
        std::vector<const char*> taken;
        const char* logged;  // nullptr: nothing at error level
    } cases[] = {
        {.name = "empty", .text = "", .taken = {}, .logged = nullptr},
        {.name = "a line at the bound", .text = "h\n" + atBound + "\nafter;int;1\n", .taken = {"at", "after"},
         .logged = nullptr},
        {.name = "a line past the bound",
         .text = "h\nbefore;int;1\n" + pastBound + "\nafter;int;2\n",
         .taken = {"before", "after"},
         .logged = "line 3 is"},
        {.name = "a file past the bound",
         .text = "h\nbefore;int;1\n" + filler + "\n",
         .taken = {},
         .logged = "a tweak file may hold; not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueTweaker::mTweakables.clear();
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        load(c.text);
        const std::string log = testing::internal::GetCapturedStderr();
        Logger::mMinimalSeverityToLog = 0;
        EXPECT_EQ(ValueTweaker::mTweakables.size(), c.taken.size());
        for (const char* name : c.taken) EXPECT_NE(find(name), nullptr) << name;
        if (c.logged == nullptr) EXPECT_EQ(log, "");
        else EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(find("past"), nullptr);
}
