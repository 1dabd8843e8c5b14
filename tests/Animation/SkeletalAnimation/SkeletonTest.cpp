/*
 * Checks skeletons built from XML: their structure, transforms, animation, drawing and cleanup.
 * Tests get a skeleton from a file through the loader's callback, from XML text through build, or
 * by adding bones and sprites by hand. Loaded skeletons land in the fixture's recorder, which
 * deletes them, while those from build are deleted by the test itself. Drawing tests go through
 * the fixture's batch and then read single pixels back, so the GL state and camera from SetUp must
 * be in place first.
 */
#include "../AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "IO/XML.h"
#include "Math/CurveCollectionWriter.h"
#include "Math/CurveManager.h"
#include "Utilities/PlatformManager.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Quendal;
using namespace AnimationTestSupport;
using TestSupport::GLTestContext;

namespace {

const float kPi = 3.1415927f;

// Keeps the outcome of each load in call order, with results[i] belonging to skeletons[i]. It also
// owns the skeletons it was handed, so they are freed even when an assertion ends the test early.
struct LoadRecorder {
    void hear(void* data) {
        auto* p = static_cast<SkeletonLoadedParameters*>(data);
        results.push_back(p->result);
        skeletons.push_back(p->skeleton);
    }
    ~LoadRecorder() {
        // Failed loads leave null entries here, which delete ignores. A test that deletes a loaded
        // skeleton itself must clear the list first, or it would be deleted twice.
        for (Skeleton* s : skeletons) delete s;
    }
    std::vector<int> results;
    std::vector<Skeleton*> skeletons;
};

// One world unit per pixel, origin in the middle of the 256 x 256 target, y up.
class SkeletonTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before any GL call is made.
        if (HasFatalFailure()) return;
        addFixtureRoot();
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Vector2 centre(0.0f, 0.0f), size(256.0f, 256.0f);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }

    // A skeleton built from .skeleton text.
    static Skeleton* build(const std::string& xml) {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(xml.data(), xml.size(), "Skeleton", document);
        Skeleton* skeleton = Skeleton::createFromXmlNode(root);
        // The document is freed before the skeleton is used, so the skeleton must not keep
        // pointers into the XML tree. The caller owns the result, which is null when the root is
        // not accepted.
        if (document != nullptr) xmlFreeDoc(document);
        return skeleton;
    }

    Skeleton* loadPuppet() {
        Skeleton::loadSkeletonWithCallback("/Skeletons/puppet.skeleton", makeCallback(&mLoads, &LoadRecorder::hear),
                                           Vector2(), 0.0f, Vector2(1.0f, 1.0f), "puppet");
        // Reading the recorder straight away works only because the callback has run by the time
        // the load call returns. The recorder still owns the skeleton returned here.
        return mLoads.skeletons.empty() ? nullptr : mLoads.skeletons.back();
    }

    void drawAll(Skeleton* skeleton) {
        glClear(GL_COLOR_BUFFER_BIT);
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        skeleton->draw(&mBatch);
        // Drawing only queues the sprites, so the batch must be flushed before any pixel is read.
        mBatch.flush();
    }

    static uint32_t at(float x, float y) {
        // Rounding down keeps negative coordinates in the right pixel: -0.5 becomes -1 and reads
        // column 127, whereas a plain cast would give 0 and read column 128.
        return GLTestContext::readPixel(128 + static_cast<int>(std::floor(x)), 128 + static_cast<int>(std::floor(y)));
    }

    // Red is in the lowest byte. Each channel may be off by 2 to allow for rounding in blending,
    // and alpha is not compared.
    static ::testing::AssertionResult is(uint32_t pixel, int r, int g, int b) {
        int got[3] = {int(pixel & 0xFF), int((pixel >> 8) & 0xFF), int((pixel >> 16) & 0xFF)};
        if (std::abs(got[0] - r) <= 2 && std::abs(got[1] - g) <= 2 && std::abs(got[2] - b) <= 2) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "pixel " << got[0] << " " << got[1] << " " << got[2];
    }

    LoadRecorder mLoads;
    SpriteBatch mBatch;
};

}  // namespace

TEST_F(SkeletonTest, LoadsTheFileWithBonesSpritesAndAnimations) {
    Skeleton::loadSkeletonWithCallback("/Skeletons/puppet.skeleton", makeCallback(&mLoads, &LoadRecorder::hear),
                                       Vector2(5.0f, 6.0f), 0.25f, Vector2(2.0f, 2.0f), "hero");
    ASSERT_EQ(mLoads.results, std::vector<int>{1});
    Skeleton* skeleton = mLoads.skeletons[0];
    ASSERT_NE(skeleton, nullptr);
    EXPECT_STREQ(skeleton->getName(), "hero");
    EXPECT_EQ(skeleton->getNodeType(), 1);
    EXPECT_EQ(skeleton->getLocalPosition(), Vector2(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(skeleton->getLocalAngle(), 0.25f);
    EXPECT_EQ(skeleton->getLocalScale(), Vector2(2.0f, 2.0f));
    EXPECT_EQ(skeleton->getBones().size(), 3u);
    EXPECT_EQ(skeleton->getBone("arm")->getSkeleton(), skeleton);
    EXPECT_EQ(skeleton->getBone("arm")->getParent(), skeleton->getBone("torso"));
    EXPECT_EQ(skeleton->getSprite("hand")->getParent(), skeleton->getBone("arm"));
    EXPECT_EQ(skeleton->getSprite("hand")->getAnimations().size(), 2u);
    // The sprites are ordered by local layer, so the first entry is the one drawn at the back.
    EXPECT_EQ(skeleton->getSpritesByLayer().begin()->second, skeleton->getSprite("body"));
    AnimationManager& animations = skeleton->getAnimationManager();
    ASSERT_EQ(animations.getAnimations().size(), 2u);
    EXPECT_FLOAT_EQ(animations.getAnimation("swing")->getLength(), 1.0f);
    EXPECT_FLOAT_EQ(animations.getAnimation("rest")->getLength(), 2.0f);
    // The pending callback must be removed once it has been called, or entries would pile up with
    // each load.
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, MissingOrForeignFilesCallBackWithoutASkeleton) {
    TempDir dir;
    std::string other = dir.write("other.skeleton", "<Sprite/>");
    Skeleton::loadSkeletonWithCallback(dir.path() + "/missing.skeleton", makeCallback(&mLoads, &LoadRecorder::hear),
                                       Vector2(), 0.0f, Vector2(1, 1), "x");
    Skeleton::loadSkeletonWithCallback(other, makeCallback(&mLoads, &LoadRecorder::hear), Vector2(), 0.0f,
                                       Vector2(1, 1), "x");
    // The missing file reports 3, but the file with a Sprite root reports 1, just like a good
    // load. A callback therefore has to test the skeleton pointer as well as the result.
    EXPECT_EQ(mLoads.results, (std::vector<int>{3, 1}));
    EXPECT_EQ(mLoads.skeletons, (std::vector<Skeleton*>{nullptr, nullptr}));
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, ADeviceTaggedFileStillReachesItsCallback) {
    TempDir dir;
    dir.write("tagged-HD.skeleton", "<Skeleton name=\"tagged\"><Bone name=\"only\"/></Skeleton>");
    PlatformManager* platform = PlatformManager::getInstancePtr();
    // The tags are derived from these flags, so they must be refreshed after the flags change.
    // Only the -HD file exists on disk, while the request uses the plain name, so the callback
    // must be found although the two paths differ.
    platform->platformFlags = PlatformManager::PF_DEVICE_PHONE | PlatformManager::PF_RESOLUTION_RETINA;
    FileManager::getInstancePtr()->updatePlatformTags();

    Skeleton::loadSkeletonWithCallback(dir.path() + "/tagged.skeleton", makeCallback(&mLoads, &LoadRecorder::hear),
                                       Vector2(), 0.0f, Vector2(1, 1), "tagged");

    // The platform is shared by all tests, so it is restored before the first ASSERT, which could
    // otherwise return early and leave the phone tags on.
    platform->resetToDefaults();
    FileManager::getInstancePtr()->updatePlatformTags();
    ASSERT_EQ(mLoads.results, std::vector<int>{1});
    ASSERT_NE(mLoads.skeletons[0], nullptr);
    EXPECT_NE(mLoads.skeletons[0]->getBone("only"), nullptr);
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, BonesComposeTheirTransformsDownToTheSprites) {
    Skeleton* skeleton = build(
        "<Skeleton name=\"s\">"
        "<Bone name=\"first\"/>"
        "<Bone name=\"turned\" localPos=\"10 0\" localAngleRad=\"1.5707964\" localScale=\"2 2\">"
        "<Sprite name=\"flag\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"1\""
        " localPos=\"5 0\" localAngleDeg=\"90\"/>"
        "</Bone></Skeleton>");
    ASSERT_NE(skeleton, nullptr);
    // The later root bone is the skeleton's first child.
    EXPECT_EQ(skeleton->getFirstChild(), skeleton->getBone("turned"));
    EXPECT_EQ(skeleton->getFirstChild()->getNextSibling(), skeleton->getBone("first"));

    skeleton->setLocalPosition(Vector2(1.0f, 1.0f));
    Sprite* flag = skeleton->getSprite("flag");
    // The bone's quarter turn and the sprite's 90 degrees add up to pi. For the position, the bone
    // sits at (1 + 10, 1 + 0) = (11, 1); the sprite's (5, 0) doubles to (10, 0), turns to (0, 10)
    // and ends at (11, 11).
    EXPECT_NEAR(flag->getWorldAngle(), kPi, 1e-5f);
    EXPECT_NEAR(flag->getWorldPosition().X, 11.0f, 1e-4f);
    EXPECT_NEAR(flag->getWorldPosition().Y, 11.0f, 1e-4f);  // 5 along the turned bone, doubled
    EXPECT_EQ(flag->getWorldScale(), Vector2(2.0f, 2.0f));
    delete skeleton;
}

TEST_F(SkeletonTest, GetNodePrefersABoneToASpriteOfTheSameName) {
    Skeleton skeleton("s", 1);
    Bone* bone = new Bone("twin", 2);
    ASSERT_TRUE(skeleton.addRootBone(bone));
    Sprite* sprite = new Sprite("twin", Vector2(), 0.0f, Vector2(1, 1), 0);
    ASSERT_TRUE(skeleton.addSpriteAsChildToBone(bone, sprite, 0));
    // Bones and sprites have separate name spaces, so both additions succeed and a lookup across
    // the two needs an order. The sprite stays reachable through getSprite.
    EXPECT_EQ(skeleton.getNode("twin"), bone);
    EXPECT_EQ(skeleton.getSprite("twin"), sprite);
    EXPECT_EQ(skeleton.getNode("nobody"), nullptr);
}

TEST_F(SkeletonTest, ContentFaultsAreLoggedAndSkipped) {
    // Capturing has to start before the build, because the faults are reported while the XML is
    // being read.
    testing::internal::CaptureStderr();
    Skeleton* skeleton = build(
        "<Skeleton name=\"s\">"
        "<Sprite name=\"loose\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"9\"/>"
        "<Bone name=\"a\">"
        "<Sprite name=\"one\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"1\"/>"
        "<Sprite name=\"one\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"2\"/>"
        "<Sprite name=\"two\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"1\"/>"
        "<Sprite name=\"three\" relativePath=\"/../../etc/passwd\" localLayer=\"3\"/>"
        "<Sprite name=\"four\" localLayer=\"4\"/>"
        "<Bone/>"
        "</Bone>"
        "<Bone name=\"a\"><Bone name=\"lost\"/></Bone>"
        "</Skeleton>");
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getBones().size(), 1u);    // the second "a" went with its subtree
    // The second "one" repeats a name and "two" repeats layer 1, so both fall under the same
    // message. "three" is refused for its path and "four" for having none, while "loose" has no
    // bone to hang from.
    EXPECT_EQ(skeleton->getSprites().size(), 1u);  // only the first "one"
    EXPECT_NE(skeleton->getSprite("one"), nullptr);
    for (const char* expected : {"outside a bone", "repeats a sprite name or local layer", "not a content path",
                                 "needs \"name\"", "bone without \"name\"", "a second bone [a]"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    }
    delete skeleton;
    // A root with neither a name nor bones is not skipped over like the faults above: there is no
    // skeleton at all.
    EXPECT_EQ(build("<Skeleton/>"), nullptr);
}

TEST_F(SkeletonTest, DrawsSpritesInAscendingLocalLayer) {
    // Name order and file order would both put the green hand first.
    Skeleton* skeleton = build(
        "<Skeleton name=\"s\"><Bone name=\"b\">"
        "<Sprite name=\"a_hand\" relativePath=\"/Skeletons/puppet_hand.sprite\" localLayer=\"5\"/>"
        "<Sprite name=\"b_body\" relativePath=\"/Skeletons/puppet_body.sprite\" localLayer=\"2\"/>"
        "</Bone></Skeleton>");
    ASSERT_NE(skeleton, nullptr);
    drawAll(skeleton);
    // Both sprites are centred on the origin, so the pixel there shows which was drawn last. Layer
    // 5 must cover layer 2.
    EXPECT_TRUE(is(at(0, 0), 0, 255, 0));  // the hand, on top
    EXPECT_TRUE(is(at(6, 6), 255, 0, 0));  // the body around it
    EXPECT_TRUE(is(at(20, 0), 0, 0, 0));

    // This layer is the batch's and is the same for all the sprites, so it cannot order them.
    // Within it, the local layers must still put the hand on top.
    skeleton->setLayer(7);
    EXPECT_EQ(skeleton->getSprite("a_hand")->getLayer(), 7);
    EXPECT_EQ(skeleton->getSprite("b_body")->getLayer(), 7);
    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    skeleton->draw(&mBatch);
    // The queued actions are counted between draw and flush, while the batch still holds them.
    ASSERT_NE(mBatch.getLayerActions(7), nullptr);
    EXPECT_EQ(mBatch.getLayerActions(7)->size(), 2u);
    mBatch.flush();
    EXPECT_TRUE(is(at(0, 0), 0, 255, 0));
    delete skeleton;
}

TEST_F(SkeletonTest, ColourTintsEverySpriteUntilMoreAreAdded) {
    Skeleton skeleton("s", 1);
    // The skeleton's own colour starts as black, yet its sprites start white: the colour reaches a
    // sprite only when setColor is called, and only those attached at that moment.
    EXPECT_EQ(skeleton.getColor(), Color(0, 0, 0, 255));
    Bone* bone = new Bone("b", 2);
    skeleton.addRootBone(bone);
    Sprite* first = new Sprite("first", Vector2(), 0.0f, Vector2(1, 1), 0);
    skeleton.addSpriteAsChildToBone(bone, first, 0);
    skeleton.setColor(Color(10, 20, 30, 40));
    EXPECT_EQ(first->mColor, Color(10, 20, 30, 40));
    Sprite* later = new Sprite("later", Vector2(), 0.0f, Vector2(1, 1), 0);
    skeleton.addSpriteAsChildToBone(bone, later, 1);
    EXPECT_EQ(later->mColor, Color::White);
}

TEST_F(SkeletonTest, ScreenSpaceMirrorsScaleTrackAnglesAndFrames) {
    Skeleton* skeleton = loadPuppet();
    ASSERT_NE(skeleton, nullptr);
    skeleton->setScreenSpace(true);
    EXPECT_EQ(skeleton->getLocalScale(), Vector2(1.0f, -1.0f));
    EXPECT_TRUE(skeleton->getSprite("hand")->mScreenSpace);
    EXPECT_TRUE(skeleton->getAnimationManager().getMirror());
    skeleton->getAnimationManager().playAnimation("swing", APM_ONCE, 0);
    skeleton->update(0.5f);
    // Unmirrored, the arm would be at +pi/4 halfway through the swing. The negated angle goes with
    // the flipped Y scale.
    EXPECT_NEAR(skeleton->getBone("arm")->getLocalAngle(), -kPi / 4.0f, 1e-5f);

    skeleton->setScreenSpace(false);  // does not undo the mirroring
    EXPECT_EQ(skeleton->getLocalScale(), Vector2(1.0f, -1.0f));
    EXPECT_FALSE(skeleton->getSprite("hand")->mScreenSpace);
}

TEST_F(SkeletonTest, SkeletonMidAnimationIsDrawnWhereItsBonesAre) {
    Skeleton* skeleton = loadPuppet();
    ASSERT_NE(skeleton, nullptr);
    skeleton->getAnimationManager().playAnimation("swing", APM_ONCE, 0);

    // At 0.25: torso at (10, 10), arm at (20, 10) turned by pi/8, open hand 8 along it.
    skeleton->update(0.25f);
    drawAll(skeleton);
    float a = kPi / 8.0f;
    EXPECT_TRUE(is(at(10, 10), 255, 0, 0));
    // With a = 22.5 degrees the hand's centre is at about (20 + 7.4, 10 + 3.1) = (27.4, 13.1),
    // which only comes out if the arm's turn carries over to the sprite.
    EXPECT_TRUE(is(at(20 + 8 * std::cos(a), 10 + 8 * std::sin(a)), 0, 255, 0));
    EXPECT_TRUE(is(at(0, 0), 0, 0, 0));

    // At 0.5 the waving (blue) hand has replaced the open one.
    skeleton->update(0.25f);
    drawAll(skeleton);
    a = kPi / 4.0f;
    EXPECT_TRUE(is(at(20, 10), 255, 0, 0));
    EXPECT_TRUE(is(at(30 + 8 * std::cos(a), 10 + 8 * std::sin(a)), 0, 0, 255));
    EXPECT_TRUE(is(at(10 - 7, 10), 0, 0, 0));  // the body moved on
    EXPECT_EQ(skeleton->getSprite("hand")->getCurrentAnimation()->getName(), "wave");
}

TEST_F(SkeletonTest, CurveCollectionLivesAsLongAsTheSkeleton) {
    TempDir dir;
    CurveCollectionWriter writer;
    // The longer of the two curves sets the animation's length, so this last key at 4 is where the
    // expected 4.0 comes from.
    writer.addCurve("skeleton-test-x", line({{0.0f, 0.0f}, {4.0f, 8.0f}}));
    writer.addCurve("skeleton-test-y", line({{0.0f, 1.0f}}));
    ASSERT_TRUE(writer.writeToFile(dir.path() + "/rig.curvepack", 1, 0));
    std::string animations = dir.write(
        "rig.xml",
        "<Animations><Animation name=\"walk\" fps=\"30\">"
        "<NodeAnimationTrack node=\"hip\" posXRelCurvePath=\"skeleton-test-x\" posYRelCurvePath=\"skeleton-test-y\"/>"
        "</Animation><Other/></Animations>");
    Skeleton* skeleton = build("<Skeleton name=\"rig\" curveCollection=\"" + dir.path() + "/rig.curvepack\"" +
                               " animations=\"" + animations + "\"><Bone name=\"hip\"/></Skeleton>");
    ASSERT_NE(skeleton, nullptr);
    // Curves live by name in a manager shared by the whole program, and the skeleton's collection
    // is what put this one there. The unusual names keep them apart from other curves.
    EXPECT_EQ(CurveManager::getManager()->mCurves.count("skeleton-test-x"), 1u);
    Animation* walk = skeleton->getAnimationManager().getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getLength(), 4.0f);
    // Play starts at time 2 and poses the bone at once, with no update needed: x is 8 * 2 / 4 = 4,
    // and y is the constant 1.
    skeleton->getAnimationManager().playAnimation("walk", 2.0f, APM_LOOP, -1);
    EXPECT_EQ(skeleton->getBone("hip")->getLocalPosition(), Vector2(4.0f, 1.0f));

    delete skeleton;
    // Deleting the skeleton must release its collection, or the curves would stay in the shared
    // manager.
    EXPECT_EQ(CurveManager::getManager()->mCurves.count("skeleton-test-x"), 0u);
}

TEST_F(SkeletonTest, NodesOfOthersOutliveTheSkeleton) {
    Skeleton* skeleton = loadPuppet();
    ASSERT_NE(skeleton, nullptr);
    ParticleEmitter* emitter = new ParticleEmitter(0);
    skeleton->getBone("arm")->addChild(emitter);
    // This node is on the stack, so the skeleton must detach it and never delete it. The emitter
    // covers the same rule one level down, under a bone.
    Node prop;
    skeleton->addChild(&prop);
    delete skeleton;
    // The skeleton is already gone, so the recorder must forget it before its destructor runs.
    mLoads.skeletons.clear();
    EXPECT_EQ(emitter->getParent(), nullptr);
    EXPECT_EQ(prop.getParent(), nullptr);
    delete emitter;  // detaching from a deleted bone would be a use after free
}
