// The particle images and the wind streak a level load asks for are real
// content files, in both storylines, at the sizes the particle painter makes:
// a missing one would put the error checkerboard on every effect.

#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/Texture2D.h"
#include "Graphics/Textures/TextureManager.h"

#include <memory>
#include <string>

namespace {

using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::World;

// Side in pixels of each square image, by file name start; the first match
// holds. The bubbles come from the world texture painter.
int expectedSide(const std::string& fileName) {
    static const struct {
        const char* prefix;
        int side;
    } kSides[] = {
        {"part_cold_bubble_", 16}, {"part_hot_bubble_", 16}, {"part_exit", 64},
        {"part_explode_", 64},     {"part_smoke", 64},       {"part_gnome_dead", 64},
        {"part_sludge_gnome_dead", 64}, {"obj_pulse", 64},
    };
    const std::string base = fileName.substr(fileName.find_last_of('/') + 1);
    for (const auto& entry : kSides) {
        if (base.rfind(entry.prefix, 0) == 0) return entry.side;
    }
    return 32;
}

// Loaded from its file, not standing in for a failed read.
void expectRealTexture(const SharedPtr<Texture>& texture, const Vector2& size, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(texture);
    const SharedPtr<Texture>& error = Quendal::TextureManager::getManager()->getErrorTexture();
    EXPECT_NE(texture->getFileName(), Quendal::Texture2D::ERROR_TEXTURE_FILE_NAME);
    EXPECT_NE(texture->name_, error->name_);
    EXPECT_NE(texture->name_, Texture::NO_TEXTURE);
    EXPECT_EQ(texture->getSize().X, size.X) << texture->getFileName();
    EXPECT_EQ(texture->getSize().Y, size.Y) << texture->getFileName();
}

class ParticleTexturesContentTest : public WorldTest::WorldGLTest {
protected:
    void TearDown() override { GameSettings::currentStoryline = mSavedStoryline; }

    int mSavedStoryline = GameSettings::currentStoryline;
};

TEST_F(ParticleTexturesContentTest, EveryParticleImageAndTheWindStreakAreLoadedInBothStorylines) {
    const struct {
        const char* story;
        int storyline;
        const char* spray;  // the spray drops this story throws
    } kStories[] = {
        {"default", mSavedStoryline, "/part_spray_1.png"},
        {"villain", TK::SL_Zorb, "/part_spray_sludge_1.png"},
    };
    for (const auto& story : kStories) {
        SCOPED_TRACE(story.story);
        GameSettings::currentStoryline = story.storyline;
        std::unique_ptr<World> world(new World(0.8f, 90));
        WorldTest::DoneCounter done;
        // A level without a goal: loading one with a goal sets the storyline
        // to the level's own before the particle images are chosen.
        world->loadLevel("/Tovik/Levels/supply_chain.png", done.callback());
        ASSERT_EQ(done.calls, 1);

        ASSERT_FALSE(world->mParticleTextures.empty());
        bool sprayFound = false;
        for (size_t i = 0; i < world->mParticleTextures.size(); ++i) {
            const SharedPtr<Texture>& texture = world->mParticleTextures[i];
            const std::string name = texture ? texture->getFileName() : std::string();
            const float side = float(expectedSide(name));
            expectRealTexture(texture, Vector2(side, side), "particle texture " + std::to_string(i));
            sprayFound |= name.size() >= std::string(story.spray).size() &&
                          name.compare(name.size() - std::string(story.spray).size(), std::string::npos,
                                       story.spray) == 0;
        }
        EXPECT_TRUE(sprayFound) << story.spray;
        expectRealTexture(world->mWindRibbonTexture, Vector2(32.0f, 128.0f), "wind ribbon");
    }
}

}  // namespace
