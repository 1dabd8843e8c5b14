#pragma once

#include "Math/Color.h"

#include <cstdint>
#include <string>

namespace Quendal {

// The GL pixel format a texture is stored in. Anything but 1, 2 and 3 is
// uploaded as R8G8B8A8.
enum TextureInMemoryColorspace : int {
    TIMC_R8G8B8A8 = 0,
    TIMC_R5G6B5 = 1,
    TIMC_R5G5B5A1 = 2,
    TIMC_R4G4B4A4 = 3,
};

enum ProcessImageAlpha {
    PIA_PREMULTIPLY = 0,
    PIA_LEAVE = 1,
};

// Only "none" is used; kept as parameters so call sites read like the
// processing they ask for.
enum ProcessImageBufferOptions { PIBO_NONE = 0 };
enum ProcessImageOptions { PIO_NONE = 0 };

// The working record of image processing. Every pixel block handed around by
// the decoders and by processImageBufferAndMakePOT is malloc'd, so one
// releaseImagePixels frees any of them.
struct TextureBuffer {
    unsigned char* pixels = nullptr;
    int format = 0;  // 0: 32-bit RGBA bytes, else a 16-bit TextureInMemoryColorspace
    ProcessImageAlpha alphaState = PIA_LEAVE;
    int width = 0;
    int height = 0;
};

// The smallest power of two not below n (n itself when it is one; 0 for 0).
unsigned nextPowerOfTwo(unsigned n);
bool isPowerOfTwo(unsigned n);

int textureInMemoryColorspaceBytesPerPixel(TextureInMemoryColorspace colorspace);
// GL format and type a texture of this colour space is uploaded with.
void textureInMemoryColorspaceGLFormat(TextureInMemoryColorspace colorspace, unsigned& glFormat, unsigned& glType);
// Settings-file names ("r5g6b5", "rgb565", ...), already lower-cased. False
// and out unchanged for a name that is not one of them.
bool textureInMemoryColorspaceFromName(const std::string& name, TextureInMemoryColorspace& out);

// PVR v2 with PVRTC data. Returns the first image level inside data, or null
// when data is not a PVR file we read; outputs are written only on success.
unsigned char* loadPVR(unsigned char* data, unsigned size, int& width, int& height, unsigned& glFormat,
                       unsigned& dataSize);

// The engine's raw "QNDT" format. Returns the pixels inside data, or null when
// the header is wrong or the file is shorter than its header promises.
unsigned char* loadQNDT(unsigned char* data, unsigned size, int& width, int& height,
                        TextureInMemoryColorspace& colorspace);

// General images: PNG through libpng (any bit depth and colour type,
// interlaced or not, checksums checked) and JPEG through libjpeg-turbo, both
// into 8-bit RGBA bytes; images without alpha get 255. Refused, with nothing
// allocated: anything else, a broken, corrupt or truncated file, and an image
// with a side above 16384 or more than 4096 x 4096 pixels.
bool decodeImage(const unsigned char* data, unsigned size, TextureBuffer& out);
// The size rule of every decoder (WebP too): a side of 1 to 16384, at most
// 4096 x 4096 pixels.
bool imageSizeAcceptable(uint32_t width, uint32_t height);
// The decoder's reason for the last refused image.
const char* lastImageDecodeError();

// WebP through libwebp into RGBA bytes. A scale above 0 makes the decoder
// scale to (int)(scale x width) by (int)(scale x height) while decoding.
bool decodeWebP(const unsigned char* data, unsigned size, float scale, TextureBuffer& out);

// Pads an RGBA image to power-of-two sides (transparent black around it),
// optionally premultiplies its alpha and converts it to colorspace. Returns the
// processed pixels: the input block itself when nothing had to move (R8G8B8A8
// at power-of-two size), else a new block, and then the caller frees both.
unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions bufferOptions,
                                            ProcessImageOptions imageOptions, ProcessImageAlpha alpha,
                                            float alphaClip, Color outlineColor, float greyTolerance);

void releaseImagePixels(unsigned char* pixels);

// glTexImage2D of tightly packed pixels of a colour space into the bound
// texture. Rows of a 16-bit image one pixel wide are not 4-byte aligned, so the
// unpack alignment is lowered for exactly that upload.
void uploadTextureImage(TextureInMemoryColorspace colorspace, unsigned width, unsigned height, const void* pixels);

}  // namespace Quendal
