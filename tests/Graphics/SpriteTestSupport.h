#pragma once

// Sprites loaded from .sprite files written into a temp folder, with frames
// from the small atlas under tests/fixtures/Sprites (a 4 x 4 red image and a
// 4 x 4 green one whose atlas entry carries a draw offset of (1, 2)).

#include "Graphics/Sprite.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"

#include "support/GLTestContext.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SpriteTestSupport {

// An "Animation" element over the fixture atlas; frames are "Frame" elements.
inline std::string animationXml(const std::string& name, const std::string& mode, const std::string& fps,
                                const std::string& frames, const std::string& atlas = "/Sprites/frames.xml") {
    return "<Animation name=\"" + name + "\" playbackMode=\"" + mode + "\" fps=\"" + fps +
           "\" loopCount=\"3\" textureBasePath=\"/Sprites/frames/\" atlas=\"" + atlas + "\">" + frames +
           "</Animation>";
}

class SpriteFileTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        static bool fixturesAdded = false;
        if (!fixturesAdded) {
            Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TOVIK_TEST_FIXTURES, 0);
            fixturesAdded = true;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-sprites-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) mDir = name.data();
    }

    void TearDown() override {
        std::error_code ec;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
    }

    std::string writeFile(const std::string& name, const std::string& text) {
        std::string path = mDir + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // A sprite loaded from a file holding these animations.
    Quendal::Sprite* loadSprite(const std::string& animations) {
        auto* sprite = new Quendal::Sprite("sprite", Quendal::Vector2(), 0.0f, Quendal::Vector2(1, 1), 0);
        mSprites.emplace_back(sprite);
        sprite->loadFromXML(writeFile("test.sprite", "<Sprite>" + animations + "</Sprite>"),
                            Quendal::SharedPtr<Quendal::Callback>());
        return sprite;
    }

    std::string mDir;
    std::vector<std::unique_ptr<Quendal::Sprite>> mSprites;
};

}  // namespace SpriteTestSupport
