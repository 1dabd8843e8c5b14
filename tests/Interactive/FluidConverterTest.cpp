// The fluid converter: its keys and the turn of a dynamic converter by touch.

#include "Interactive/FluidConverter.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/FileManager.h"
#include "World/GameConstants.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::FluidConverter;

namespace {

const float kConverterStep = 1.0f / 60.0f;

PropertyList converterProps(const std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyList list;
    for (const auto& e : entries) list.setValueForKey(e.first, Property(e.second));
    return list;
}

std::unique_ptr<FluidConverter> converter() {
    return std::unique_ptr<FluidConverter>(new FluidConverter(Vector2(0, 0), 0.0f, Vector2(1, 1)));
}

TEST(FluidConverterKeysTest, FluidListStartAndTypeFollowTheKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<int> list;
        int current;
        bool interactive;
    };
    const Case cases[] = {
        {"no fluid key converts to water", {}, {TK::FT_Water}, TK::FT_Water, false},
        {"one fluid", {{"FluidType", "steam"}}, {TK::FT_Steam}, TK::FT_Steam, false},
        {"numbered fluids, starting on steam",
         {{"FluidType0", "water"}, {"FluidType1", "steam"}, {"StartingFluidType", "steam"}},
         {TK::FT_Water, TK::FT_Steam},
         TK::FT_Steam,
         false},
        {"a gap ends the numbered list", {{"FluidType0", "blackooze"}, {"FluidType2", "steam"}}, {TK::FT_BlackOoze},
         TK::FT_BlackOoze, false},
        {"a start not in the list keeps the first", {{"FluidType", "steam"}, {"StartingFluidType", "water"}},
         {TK::FT_Steam}, TK::FT_Steam, false},
        {"dynamic converters take touches", {{"ConverterType", "Dynamic"}}, {TK::FT_Water}, TK::FT_Water, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = converter();
        object->setProperties(converterProps(c.keys));
        EXPECT_EQ(c.list, object->mFluidList);
        EXPECT_EQ(c.current, object->getCurrentFluid());
        EXPECT_EQ(c.interactive, object->mInteractive);
        EXPECT_EQ(7, object->mObjectType);
    }
}

TEST(FluidConverterKeysTest, StoredListKeepsOnlyTheNumberedKeysRead) {
    auto object = converter();
    object->setProperties(converterProps({{"FluidType0", "water"}, {"FluidType1", "steam"}, {"FluidType2", "blackooze"}}));
    object->setProperties(converterProps({{"FluidType0", "steam"}, {"FluidType1", "water"}}));
    EXPECT_EQ((std::vector<int>{TK::FT_Steam, TK::FT_Water}), object->mFluidList);
    EXPECT_FALSE(object->mProperties.keyExists("FluidType2"));
    EXPECT_EQ("steam", object->mProperties["FluidType0"].asString());
}

class FluidConverterTurnTest : public TestSupport::GLTest {
public:
    void loaded(void* parameters) {
        mResult = static_cast<Tovik::InteractiveObject::LoadedCallbackParameters*>(parameters)->result;
    }

protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(1);
    }


    // The shipped converter, dynamic, cycling water then steam.
    std::unique_ptr<FluidConverter> load() {
        auto object = converter();
        object->init("/Tovik/Objects/fluid_converter.hs",
                     converterProps({{"ConverterType", "dynamic"}, {"FluidType0", "water"}, {"FluidType1", "steam"}}),
                     Quendal::makeCallback(this, &FluidConverterTurnTest::loaded));
        return object;
    }

    static void run(FluidConverter& object, float seconds) {
        for (int i = 0; i < int(seconds / kConverterStep + 0.5f); ++i) object.update(kConverterStep);
    }

    int mResult = 0;
};

TEST_F(FluidConverterTurnTest, TouchTurnsToTheNextFluidAndIgnoresTouchesUntilInEnds) {
    auto object = load();
    ASSERT_EQ(1, mResult);
    Quendal::Sprite* water = object->mBackgroundSprites[size_t(object->mFluidSprites[TK::FT_Water])].sprite;
    Quendal::Sprite* steam = object->mBackgroundSprites[size_t(object->mFluidSprites[TK::FT_Steam])].sprite;
    // Loading shows the starting fluid: "IN" plays, touches wait for its end.
    EXPECT_EQ(FluidConverter::HS_WAITING_FOR_IN, object->mHandleState);
    EXPECT_TRUE(water->mVisible);
    EXPECT_FALSE(steam->mVisible);
    object->handleTouchDown(Vector2(0, 0));
    EXPECT_EQ(FluidConverter::HS_WAITING_FOR_IN, object->mHandleState);
    run(*object, 0.5f);
    ASSERT_EQ(FluidConverter::HS_READY, object->mHandleState);

    object->handleTouchDown(Vector2(0, 0));
    EXPECT_EQ(FluidConverter::HS_SWINGING_DOWN, object->mHandleState);
    run(*object, 0.25f);
    EXPECT_NEAR(-0.25f * 150.0f * 0.017453292f, object->mHandleAngle, 1e-3f);
    object->handleTouchDown(Vector2(0, 0));  // ignored mid-swing
    EXPECT_EQ(FluidConverter::HS_SWINGING_DOWN, object->mHandleState);
    run(*object, 0.27f);
    // Past -75 degrees the old fluid pours out and the handle swings back.
    EXPECT_EQ(FluidConverter::HS_SWINGING_BACK, object->mHandleState);
    EXPECT_EQ("OUT", water->getCurrentAnimation()->getName());
    EXPECT_EQ(TK::FT_Water, object->getCurrentFluid());
    run(*object, 0.4f);
    // "OUT" ended: steam is current, shown, and pouring in.
    EXPECT_EQ(TK::FT_Steam, object->getCurrentFluid());
    EXPECT_TRUE(steam->mVisible);
    EXPECT_FALSE(water->mVisible);
    EXPECT_EQ(FluidConverter::HS_WAITING_FOR_IN, object->mHandleState);
    EXPECT_FLOAT_EQ(0.0f, object->mHandleAngle);
    run(*object, 0.5f);
    EXPECT_EQ(FluidConverter::HS_READY, object->mHandleState);

    // The next turn wraps back to water.
    object->handleTouchDown(Vector2(0, 0));
    run(*object, 1.5f);
    EXPECT_EQ(TK::FT_Water, object->getCurrentFluid());
    EXPECT_EQ(FluidConverter::HS_READY, object->mHandleState);
}

TEST_F(FluidConverterTurnTest, StaticConverterNeverTurns) {
    auto object = converter();
    object->init("/Tovik/Objects/fluid_converter.hs", converterProps({{"FluidType0", "water"}, {"FluidType1", "steam"}}),
                 Quendal::makeCallback(this, &FluidConverterTurnTest::loaded));
    ASSERT_EQ(1, mResult);
    run(*object, 0.5f);
    object->handleTouchDown(Vector2(0, 0));
    run(*object, 2.0f);
    EXPECT_EQ(TK::FT_Water, object->getCurrentFluid());
    EXPECT_EQ(FluidConverter::HS_READY, object->mHandleState);
}

}  // namespace
