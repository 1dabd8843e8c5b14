#pragma once

#include "Data/GameSettings.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/InteractiveObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Small fixtures for the goal objects (generators, doors, portals): property
// lists from pairs, and sprites with named animations hung on an object the
// way its object file would, without any file or texture.
namespace GoalTest {

inline Quendal::PropertyList props(std::initializer_list<std::pair<const char*, std::string>> entries) {
    Quendal::PropertyList list;
    for (const auto& e : entries) list.setValueForKey(e.first, Quendal::Property(e.second));
    return list;
}

// A sprite at pos whose animations have these names, the first current.
inline Quendal::Sprite* makeSprite(const Quendal::Vector2& pos, std::initializer_list<const char*> animations) {
    const char* first = animations.size() > 0 ? *animations.begin() : "IDLE";
    Quendal::Sprite* sprite = new Quendal::Sprite("IO_Sprite", Quendal::SharedPtr<Quendal::Texture>(), pos,
                                                  Quendal::Vector2(1, 1), 0.0f, first, 0);
    for (const char* name : animations) {
        if (std::string(name) == first) continue;
        sprite->addAnimation(Quendal::SharedPtr<Quendal::SpriteAnimation>(new Quendal::SpriteAnimation(
            name, Quendal::SharedPtr<Quendal::Texture>(), Quendal::Vector2(), Quendal::Vector2(),
            Quendal::Vector2(1, 1))));
    }
    return sprite;
}

inline void addForeground(Tovik::InteractiveObject& object, const Quendal::Vector2& pos,
                          std::initializer_list<const char*> animations = {}) {
    object.addSprite(makeSprite(pos, animations), pos, 0.0f, Quendal::Vector2(1, 1), true,
                     Tovik::InteractiveObject::DL_MID);
}

inline void addBackground(Tovik::InteractiveObject& object, std::initializer_list<const char*> animations = {}) {
    object.addSprite(makeSprite(Quendal::Vector2(), animations), Quendal::Vector2(), 0.0f, Quendal::Vector2(1, 1),
                     false, Tovik::InteractiveObject::DL_BACK);
}

inline std::string currentAnimation(const Tovik::InteractiveObject::SpriteInfo& info) {
    return info.sprite->getCurrentAnimation() ? info.sprite->getCurrentAnimation()->getName() : std::string();
}

// Sets the storyline for one test and puts the defaults back afterwards.
class StorylineTest : public ::testing::Test {
protected:
    void TearDown() override { Tovik::GameSettings::resetToDefaults(); }
    void storyline(int id) { Tovik::GameSettings::currentStoryline = id; }
};

}  // namespace GoalTest
