/*
 * Turns flag bits into a texture's filter, wrap and colour options, and logs them as one debug
 * line.
 */
#include "Graphics/Textures/TextureSettings.h"

#include "Utilities/Logger.h"

#include <GLES/gl.h>

#include <cstring>

namespace Quendal {

// magFilter and wrapV copy minFilter and wrapU, which the class must therefore declare first.
TextureSettings::TextureSettings(unsigned flags)
    : premultiplyAlpha((flags & TSF_PREMULTIPLY_ALPHA) != 0),
      grey((flags & TSF_GREY) != 0),
      minFilter((flags & TSF_LINEAR_FILTER) != 0 ? GL_LINEAR : GL_NEAREST),
      magFilter(minFilter),
      wrapU((flags & TSF_CLAMP_TO_EDGE) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT),
      wrapV(wrapU),
      tint((flags & TSF_TINT) != 0) {}

void TextureSettings::debugLog() const {
    int toleranceBits = 0;
    // %d needs an int, so the bytes of greyTolerance are copied unchanged and logged as a raw bit
    // pattern, not a rounded value.
    std::memcpy(&toleranceBits, &greyTolerance, sizeof(toleranceBits));
    Logger::printf("Quendal", Logger::SEV_DEBUG,
                   "pA[%d] grey[%d] alphaClip[%f] outline[%d %d %d] greyTolerance[%d] minF[%d] magF[%d] wrapU[%d] "
                   "wrapV[%d] colorspace[%d] stayInMem[%d]\n",
                   premultiplyAlpha, grey, alphaClip, outlineColor.r, outlineColor.g, outlineColor.b, toleranceBits,
                   minFilter, magFilter, wrapU, wrapV, colorspace, alwaysInMemory);
}

}  // namespace Quendal
