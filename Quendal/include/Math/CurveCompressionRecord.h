#pragma once

#include <cmath>

namespace Quendal {

// The range a quantised field of a binary curve collection spans. A stored
// integer q of a field with steps levels (255 or 65535) stands for
// min + (max - min) x q / steps.
struct CompressionRecord {
    float min = 0.0f;
    float max = 0.0f;

    CompressionRecord() = default;
    CompressionRecord(float minimum, float maximum) : min(minimum), max(maximum) {}

    float decode(unsigned q, unsigned steps) const {
        return min + (max - min) * static_cast<float>(q) / static_cast<float>(steps);
    }

    // Nearest step, clamped to 0..steps. An empty range (min == max) holds
    // only min, which step 0 gives back.
    unsigned quantise(float x, unsigned steps) const {
        float step = (max - min) / static_cast<float>(steps);
        if (!(step > 0.0f)) return 0;
        float q = std::round((x - min) / step);
        if (!(q > 0.0f)) return 0;
        if (q > static_cast<float>(steps)) return steps;
        return static_cast<unsigned>(q);
    }
};

}  // namespace Quendal
