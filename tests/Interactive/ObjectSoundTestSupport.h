#pragma once

#include "Sound/SoundManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A loopback sound manager where each sound group an object plays has a tone
// of its own, so a test can tell from the rendered output which group played.
namespace ObjectSoundTest {

class GroupTonesTest : public SoundTestSupport::SoundManagerTest {
protected:
    // group -> tone in Hz, each a 0.1 s one-shot.
    void useGroups(const std::vector<std::pair<int, float>>& groups) {
        std::string list = "<SoundList>";
        for (const auto& g : groups) {
            const std::string name = "g" + std::to_string(g.first) + ".wav";
            SoundTestSupport::ToneShape shape;
            shape.frequency = g.second;
            shape.seconds = 0.1f;
            ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / name, shape));
            list += "<Group id=\"" + std::to_string(g.first) + "\"><Sound filename=\"@/" + name + "\"/></Group>";
        }
        ASSERT_TRUE(initWith(list + "</SoundList>"));
    }

    // The tone played since the last call, 0 when nothing played.
    double playedTone() {
        const std::vector<float> out = render(0.15);
        if (SoundTestSupport::rms(out, 0) < 0.01) return 0.0;
        return SoundTestSupport::toneFrequency(out, 0, kMixRate);
    }
};

}  // namespace ObjectSoundTest
