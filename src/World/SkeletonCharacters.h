#pragma once

#include "World/WorldCharacter.h"

#include <map>
#include <memory>

namespace Quendal {
class SkeletonActor;
}

namespace Tovik {

// A story character played by one of the engine's skeleton actors.
class SkeletonCharacter : public WorldCharacter {
public:
    explicit SkeletonCharacter(Quendal::SkeletonActor* actor) : mActor(actor) {}

    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, bool drawProps, bool drawEmitters) override;
    bool loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                               const std::string& animationListPath) override;
    void init(const Quendal::Vector2& position, const std::string& sceneName, const Quendal::Vector2& scale,
              bool screenSpace) override;
    void setPosition(const Quendal::Vector2& position) override;
    void setAngle(float angle) override;
    void setColor(const Quendal::Color& color) override;
    void playAnimation(const std::string& name, float offset, int mode, int loops, bool crossFade) override;
    void playAnimationFromGroup(const std::string& group, bool loop) override;

    Quendal::SkeletonActor* actor() const { return mActor; }

private:
    Quendal::SkeletonActor* mActor;
};

// The characters kept by the engine's character manager, which owns the
// actors and keeps them from level to level; this source only lends the
// world a character for each. The game installs one in
// WorldCharacterSource::sSource at start-up.
class SkeletonCharacterSource : public WorldCharacterSource {
public:
    WorldCharacter* getActor(int id) override;
    WorldCharacter* createActor(int id) override;
    void removeActor(int id) override;

private:
    WorldCharacter* _characterFor(int id, Quendal::SkeletonActor* actor);

    std::map<int, std::unique_ptr<SkeletonCharacter>> mCharacters;
};

}  // namespace Tovik
