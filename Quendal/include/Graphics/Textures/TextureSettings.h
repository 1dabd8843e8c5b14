#pragma once

#include "Graphics/Textures/TextureFormats.h"
#include "Math/Color.h"

#include <string>

namespace Quendal {

// How a texture is processed and sampled; copied into every texture.
struct TextureSettings {
    enum Flags {
        TSF_PREMULTIPLY_ALPHA = 1 << 0,
        TSF_LINEAR_FILTER = 1 << 1,  // else nearest
        TSF_CLAMP_TO_EDGE = 1 << 2,  // else repeat
        TSF_GREY = 1 << 3,
        TSF_TINT = 1 << 4,
    };

    // Linear filtering, clamp to edge, no premultiplication: the engine's default.
    static constexpr unsigned DEFAULT_FLAGS = TSF_LINEAR_FILTER | TSF_CLAMP_TO_EDGE;

    explicit TextureSettings(unsigned flags = DEFAULT_FLAGS);

    void debugLog() const;

    // Texture manager bookkeeping: read the file again / re-apply sampling.
    bool reloadPending = false;
    bool parametersChanged = false;
    bool alwaysInMemory = false;
    bool premultiplyAlpha = false;
    // Carried for settings files that name them; they do not change pixels.
    bool grey = false;
    float alphaClip = 0.0f;
    Color outlineColor = Color(0, 0, 0, 255);
    float greyTolerance = 0.0f;
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    unsigned minFilter;
    unsigned magFilter;
    unsigned wrapU;
    unsigned wrapV;
    std::string uncompressedExt;  // without the dot
    bool tint = false;
};

}  // namespace Quendal
