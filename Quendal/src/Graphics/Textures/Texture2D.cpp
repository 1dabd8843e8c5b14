/*
 * Loads textures from image, WebP, PVR and raw files and can keep an editable copy of their
 * pixels. loadFromFile and _getData both send a read request whose property list says whether to
 * create the GL texture or to keep the pixels, and both answers arrive in _fileLoaded. From there
 * the data goes through _decode to _upload or _keepPixelCopy, and the waiting callback is told. A
 * missing or unreadable file makes the object borrow the error texture's GL name, marked by
 * ERROR_TEXTURE_FILE_NAME in mFileName. setData works on the kept copy, so _getData has to fill
 * that first.
 */
#include "Graphics/Textures/Texture2D.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureFormats.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <memory>

namespace Quendal {

namespace {

const char* const kTexture2DTag = "Quendal";
const char* const kInitTexKey = "init_tex";
const char* const kKeepBufferKey = "keep_buffer";

// A missing list or key reads as 0, so a flag that was not set counts as off.
int userInt(const PropertyList* user, const char* key) {
    const Property* value = user != nullptr ? user->getValueForKey(key) : nullptr;
    return value != nullptr ? value->asInt() : 0;
}

bool isStandardResolutionPhone() {
    const PlatformManager* platform = PlatformManager::getInstancePtr();
    return platform->resolutionClass == PlatformManager::PF_RESOLUTION_STANDARD &&
           platform->deviceClass == PlatformManager::PF_DEVICE_PHONE;
}

}  // namespace

// The pixels of one file on their way to GL.
struct Texture2D::DecodedImage {
    TextureBuffer buffer;            // as decoded: RGBA bytes, or raw/PVR data inside the file
    unsigned char* upload = nullptr;  // what goes to GL (power-of-two sides)
    bool ownsBuffer = false;          // decoded pixels were allocated by a decoder
    // Filled by loadPVR and used just for the compressed upload.
    unsigned pvrFormat = 0;
    unsigned pvrSize = 0;

    // For PVR and raw files both pointers lie inside the file buffer, so nothing is freed here.
    // For decoded images the upload may be the decoder's block itself, freed once by the second
    // line, or a padded or packed block of its own, freed by the first. After failed processing
    // the upload is null, which the release accepts.
    ~DecodedImage() {
        if (upload != buffer.pixels) releaseImagePixels(upload);
        if (ownsBuffer) releaseImagePixels(buffer.pixels);
    }
};

// Besides naming the error texture, this value in mFileName means that name_ is shared and must
// not be deleted by this object.
const std::string Texture2D::ERROR_TEXTURE_FILE_NAME = "__ERR__";
// Carries the decode scale in a request's property list; its presence also marks the request as
// the second try.
const std::string Texture2D::TEXTURE_SCALE_KEY = "TextureScale";

SharedPtr<Texture2D> createTexture2D(const std::string& fileName) {
    return SharedPtr<Texture2D>(new Texture2D(fileName));
}

SharedPtr<Texture2D> createTexture2D(const std::string& fileName, TextureSettings settings) {
    return SharedPtr<Texture2D>(new Texture2D(fileName, settings));
}

Texture2D::Texture2D(const std::string& fileName, const TextureSettings& settings)
    : Texture(fileName, TT_TEXTURE2D, settings) {}

Texture2D::~Texture2D() {
    // A failed texture draws with the error texture's GL name, which is not ours.
    if (name_ != NO_TEXTURE && mFileName != ERROR_TEXTURE_FILE_NAME) glDeleteTextures(1, &name_);
}

int Texture2D::_fileKindOf(const std::string& path) {
    const std::string extension = StringHelper::getExtension(path);
    if (extension == ".pvr") return FK_PVR;
    if (extension == ".qndtex") return FK_RAW;
    if (extension == ".webp") return FK_WEBP;
    return FK_IMAGE;
}

// The policy is stored because a later _getData reads the file again and must look it up the same
// way.
void Texture2D::loadFromFile(SharedPtr<Callback> done, FileManager::PlatformPolicy policy) {
    mLoadCallback = done;
    mPolicy = policy;
    mFileKind = FK_IMAGE;
    if (mBlacklisted) {
        initAsBlacklisted();
    } else {
        initFromFileName();
    }
}

void Texture2D::initAsBlacklisted() {
    assert(name_ == NO_TEXTURE);
    glGenTextures(1, &name_);
    GraphicsGL::invalidateTextureBindings();
    // Also binds the new texture, which the upload below depends on.
    _applySettings();
    // Opaque purple in a single pixel, so a blacklisted texture stands out wherever it is drawn.
    const unsigned char purple[4] = {128, 0, 128, 255};
    uploadTextureImage(TIMC_R8G8B8A8, 1, 1, purple);
}

void Texture2D::initFromFileName() {
    PropertyList user;
    // These flags travel with the request and come back in _fileLoaded, which has no other way to
    // tell a load from a pixel read.
    user.setValueForKey(kInitTexKey, Property(1));
    user.setValueForKey(kKeepBufferKey, Property(0));
    FileManager::getInstancePtr()->readFile(mFileName, makeCallback(this, &Texture2D::_fileLoaded), user, mPolicy);
}

// Returns true when a second read is under way; the caller must then leave the callbacks waiting,
// since that read will answer them.
bool Texture2D::_retryAtHighResolution(const FileManager::ReadFileCallbackParameters& params) {
    // Only WebP decoding can take a high-resolution file at half scale; any
    // other kind found under the "-HD" name would draw twice too large, so
    // those names fail as missing straight away.
    if (!isStandardResolutionPhone() || _fileKindOf(mFileName) != FK_WEBP) return false;
    // The key is there if this was already the second try, so the search ends after one retry.
    if (params.userData != nullptr && params.userData->keyExists(TEXTURE_SCALE_KEY)) return false;
    // Starts from the old list so that the load and keep flags reach the second answer as well.
    PropertyList user = params.userData != nullptr ? *params.userData : PropertyList();
    // Half scale makes a 512x256 high-resolution file decode to 256x128, the size this screen
    // expects.
    user.setValueForKey(TEXTURE_SCALE_KEY, Property(0.5f));
    const std::string path =
        PlatformManager::getInstancePtr()->appendSpecificPlatformTagToFilename(mFileName, PlatformManager::PSN_HD);
    // The name already has its tag, so the lookup must not add another.
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &Texture2D::_fileLoaded), user,
                                            FileManager::PP_EXACT_NAME);
    return true;
}

void Texture2D::_fileLoaded(void* parameters) {
    const FileManager::ReadFileCallbackParameters& params =
        *static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    // Takes ownership of the file buffer, so each return below frees it. It is declared before the
    // DecodedImage and so outlives it, which matters because PVR and raw pixels point into this
    // buffer.
    std::unique_ptr<char[]> file(params.buffer);
    const bool initTex = userInt(params.userData, kInitTexKey) == 1;
    const bool retried = params.userData != nullptr && params.userData->keyExists(TEXTURE_SCALE_KEY);
    // The path of the request this answers: the callback's path is the last
    // candidate tried, which may carry a device tag.
    const std::string requested =
        retried ? PlatformManager::getInstancePtr()->appendSpecificPlatformTagToFilename(mFileName,
                                                                                         PlatformManager::PSN_HD)
                : mFileName;

    if (params.result != FileManager::RC_SUCCESS) {
        // The retry comes first: reporting failure now would replace mFileName and use up the
        // callback before the second file is tried.
        if (_retryAtHighResolution(params)) return;
        if (initTex) {
            _failedToLoad(requested);
        } else {
            _answerGetData();
        }
        return;
    }

    Logger::printf(kTexture2DTag, Logger::SEV_DEBUG, "texture file loaded (%s)\n", mFileName.c_str());
    // Judged by the path that was really read, which can differ from mFileName.
    mFileKind = _fileKindOf(params.path);
    bool keepBuffer = userInt(params.userData, kKeepBufferKey) == 1;
    // The kept copy is a vector of four-byte Color values, so packed 16-bit or compressed data
    // cannot be stored in it.
    if (keepBuffer && (mSettings.colorspace != TIMC_R8G8B8A8 || mFileKind == FK_PVR)) {
        std::printf("ERROR!  cannot keep buffer on image with colorspace that is not R8G8B8A8!\n");
        keepBuffer = false;
    }

    DecodedImage image;
    if (!_decode(params, image)) {
        // Whoever waits on this load is told, as for a missing file.
        if (initTex) {
            _failedToLoad(requested);
        } else {
            _answerGetData();
        }
        return;
    }
    // The copy is stored before _answerGetData runs, because that call hands out imageBuffer_.
    if (initTex) _upload(image);
    if (keepBuffer && (mFileKind == FK_IMAGE || mFileKind == FK_WEBP)) _keepPixelCopy(image);
    if (!initTex) _answerGetData();
}

bool Texture2D::_decode(const FileManager::ReadFileCallbackParameters& params, DecodedImage& image) {
    unsigned char* data = reinterpret_cast<unsigned char*>(params.buffer);
    // A length that does not fit 32 bits becomes 0 instead of being cut to a wrong size, and the
    // PVR and raw loaders refuse 0.
    const unsigned size = params.length > UINT_MAX ? 0 : unsigned(params.length);
    const char* path = params.path.c_str();
    TextureBuffer& buffer = image.buffer;
    switch (mFileKind) {
        case FK_PVR:
            buffer.pixels = loadPVR(data, size, buffer.width, buffer.height, image.pvrFormat, image.pvrSize);
            // Points into the file buffer, so ownsBuffer stays false and no pixels are copied.
            image.upload = buffer.pixels;
            if (buffer.pixels == nullptr) {
                Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "error loading compressed image! --> filename:%s\n",
                               path);
            }
            return buffer.pixels != nullptr;
        case FK_RAW: {
            TextureInMemoryColorspace colorspace = mSettings.colorspace;
            buffer.pixels = loadQNDT(data, size, buffer.width, buffer.height, colorspace);
            image.upload = buffer.pixels;
            if (buffer.pixels == nullptr) {
                Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "error loading quendal raw texture --> filename:%s\n",
                               path);
                return false;
            }
            // The file knows what its bytes are; the settings follow it.
            mSettings.colorspace = colorspace;
            buffer.format = colorspace;
            return true;
        }
        case FK_WEBP: {
            // No scale in the list gives 0, which decodeWebP takes as full size.
            const Property* scale =
                params.userData != nullptr ? params.userData->getValueForKey(TEXTURE_SCALE_KEY) : nullptr;
            image.ownsBuffer = decodeWebP(data, size, scale != nullptr ? scale->asFloat() : 0.0f, buffer);
            if (!image.ownsBuffer) {
                Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "error loading webp image! --> filename:%s\n", path);
                return false;
            }
            return _process(image);
        }
        default:
            image.ownsBuffer = decodeImage(data, size, buffer);
            if (!image.ownsBuffer) {
                Logger::printf(kTexture2DTag, Logger::SEV_ERROR,
                               "error loading image!  reason: %s\n  --> filename:%s\n", lastImageDecodeError(), path);
                return false;
            }
            return _process(image);
    }
}

// The upload may end up being buffer.pixels itself; DecodedImage's destructor allows for that. A
// null result also covers an image without width or height.
bool Texture2D::_process(DecodedImage& image) {
    image.upload = processImageBufferAndMakePOT(image.buffer, mSettings.colorspace, PIBO_NONE, PIO_NONE,
                                                mSettings.premultiplyAlpha ? PIA_PREMULTIPLY : PIA_LEAVE,
                                                mSettings.alphaClip, mSettings.outlineColor, mSettings.greyTolerance);
    if (image.upload == nullptr) {
        Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "out of memory processing texture %s\n", mFileName.c_str());
    }
    return image.upload != nullptr;
}

// The object must not have a GL name yet, or the old one would be lost; reload clears it
// beforehand. The order is fixed: _applySettings binds the new texture, and the upload goes to
// whatever is bound.
void Texture2D::_upload(const DecodedImage& image) {
    assert(name_ == NO_TEXTURE);
    const unsigned width = unsigned(image.buffer.width), height = unsigned(image.buffer.height);
    const unsigned pw = nextPowerOfTwo(width), ph = nextPowerOfTwo(height);
    glGenTextures(1, &name_);
    GraphicsGL::invalidateTextureBindings();
    _applySettings();
    if (mFileKind == FK_PVR) {
        // loadPVR has accepted power-of-two sides alone, so pw and ph equal the image's own size
        // here.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.pvrFormat, GLsizei(pw), GLsizei(ph), 0,
                               GLsizei(image.pvrSize), image.upload);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Logger::printf(kTexture2DTag, Logger::SEV_ERROR,
                           "Error creating gl texture from compressed data for file '%s' --> 0x%04X\n",
                           mFileName.c_str(), error);
        }
    } else {
        uploadTextureImage(mSettings.colorspace, pw, ph, image.upload);
    }
    // mSize is the image as drawn, width_ and height_ are the padded texture. A 300x200 image
    // gives 512x256 and mMaxUV (0.5859375, 0.78125).
    mSize = Vector2(float(width), float(height));
    width_ = pw;
    height_ = ph;
    mMaxUV = Vector2(float(width) / float(pw), float(height) / float(ph));
    // Comes last so that the receiver sees finished sizes and may start another load from inside
    // the callback.
    _answerLoad(mFileName, TextureLoadedParameters::TLR_SUCCESS);
}

// Copies the padded, processed pixels, not the decoded ones: a 300x200 image gives 512 * 256 =
// 131072 entries, premultiplied if the settings ask for it. Vectors passed to setData must have
// that same length.
void Texture2D::_keepPixelCopy(const DecodedImage& image) {
    const size_t count =
        size_t(nextPowerOfTwo(unsigned(image.buffer.width))) * nextPowerOfTwo(unsigned(image.buffer.height));
    const Color* pixels = reinterpret_cast<const Color*>(image.upload);
    imageBuffer_ = SharedPtr<std::vector<Color>>(new std::vector<Color>(pixels, pixels + count));
}

// The path must not be a reference to mFileName, which is overwritten before the path is reported;
// _fileLoaded passes a separate string.
void Texture2D::_failedToLoad(const std::string& path) {
    Logger::printf(kTexture2DTag, Logger::SEV_DEBUG, "FAILED TO FIND TEXTURE: %s\n", path.c_str());
    const SharedPtr<Texture>& error = TextureManager::getManager()->getErrorTexture();
    assert(error.get() != 0 && "mResource != 0");
    // A half-made GL texture of our own would leak once we take the shared name.
    if (name_ != NO_TEXTURE && mFileName != ERROR_TEXTURE_FILE_NAME) glDeleteTextures(1, &name_);
    width_ = error->width_;
    height_ = error->height_;
    mMaxUV = Vector2(1.0f, 1.0f);
    mMinUV = Vector2(0.0f, 0.0f);
    // From here on the file name says that name_ is borrowed, so the destructor and reload leave
    // that GL texture alone.
    mFileName = ERROR_TEXTURE_FILE_NAME;
    name_ = error->name_;
    _answerLoad(path, TextureLoadedParameters::TLR_NOT_FOUND);
}

void Texture2D::_answerLoad(const std::string& path, int result) {
    // Taken out first: the receiver may start another load of this texture.
    SharedPtr<Callback> done = mLoadCallback;
    mLoadCallback = SharedPtr<Callback>();
    if (!done) return;
    TextureLoadedParameters params;
    params.path = path;
    params.result = result;
    done->invoke(&params);
}

// The callback is cleared before it is invoked, so it may ask for data again without its new
// request being wiped. After a failed read the data can be null.
void Texture2D::_answerGetData() {
    SharedPtr<Callback> done = mGetDataCallback;
    mGetDataCallback = SharedPtr<Callback>();
    if (!done) return;
    TextureDataParameters params;
    params.texture = this;
    params.data = imageBuffer_;
    done->invoke(&params);
}

// Goes by the extension of mFileName. The format must contain exactly one %s, for that name.
bool Texture2D::_refuseCompressed(const char* format) const {
    if (_fileKindOf(mFileName) != FK_PVR) return false;
    Logger::printf(kTexture2DTag, Logger::SEV_ERROR, format, mFileName.c_str());
    return true;
}

// Needs an existing pixel copy, which _getData provides. The copy is overwritten in place, so
// others holding the same vector see the new pixels; passing back the vector received from
// _getData works too.
void Texture2D::setData(SharedPtr<std::vector<Color>> data) {
    if (_refuseCompressed("Cannot set data on compressed texture '%s'!\n")) return;
    if (!data || !imageBuffer_ || data->size() != imageBuffer_->size()) {
        Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "setData on '%s' needs a pixel copy of the same size\n",
                       mFileName.c_str());
        return;
    }
    *imageBuffer_ = *data;
    _uploadPixelCopy();
}

void Texture2D::setData(SharedPtr<std::vector<Color>> data, int srcX, int srcY, int dstX, int dstY, int width,
                        int height, int srcStride) {
    if (_refuseCompressed("Cannot set data on compressed texture '%s'!\n")) return;
    // Coordinates and stride are counted in pixels. The last test finds the end of the last source
    // row: with srcX 2, srcY 1, a 4x3 region and stride 8 it is 3 * 8 + 2 + 4 = 30, so data must
    // hold at least 30 pixels. A height of 0 skips it, as there is no last row.
    const bool inside = data && imageBuffer_ && srcX >= 0 && srcY >= 0 && dstX >= 0 && dstY >= 0 && width >= 0 &&
                        height >= 0 && srcX + width <= srcStride && size_t(dstX) + width <= width_ &&
                        size_t(dstY) + height <= height_ &&
                        imageBuffer_->size() >= size_t(width_) * height_ &&
                        (height == 0 || size_t(srcY + height - 1) * srcStride + srcX + width <= data->size());
    if (!inside) {
        Logger::printf(kTexture2DTag, Logger::SEV_ERROR, "setData region %d,%d %dx%d does not fit texture '%s'\n", dstX,
                       dstY, width, height, mFileName.c_str());
        return;
    }
    for (int i = 0; i < height; ++i) {
        const Color* src = data->data() + srcX + size_t(srcY + i) * srcStride;
        // Rows of the copy are width_ apart, the padded width, not the width of the image.
        Color* dst = imageBuffer_->data() + dstX + size_t(width_) * (dstY + i);
        std::copy(src, src + width, dst);
    }
    // GL gets the entire copy again, however small the region, so several small edits are cheaper
    // when combined into one call.
    _uploadPixelCopy();
}

// Without a GL name just the copy in memory changes. The format is fixed because copies are kept
// for R8G8B8A8 alone, and the copy must hold width_ * height_ pixels.
void Texture2D::_uploadPixelCopy() {
    if (name_ == NO_TEXTURE) return;
    GraphicsGL::bindTexture(name_);
    uploadTextureImage(TIMC_R8G8B8A8, width_, height_, imageBuffer_->data());
}

void Texture2D::reload(SharedPtr<Callback> done, FileManager::PlatformPolicy policy) {
    std::printf("Texture2D::reload( %s )\n", mFileName.c_str());
    // A failed texture holds the error texture's shared name: never delete it.
    if (name_ != NO_TEXTURE && mFileName != ERROR_TEXTURE_FILE_NAME) glDeleteTextures(1, &name_);
    // _upload asserts that there is no name. It stays empty until the file has been read, so the
    // texture has nothing to draw with in the meantime.
    name_ = NO_TEXTURE;
    loadFromFile(done, policy);
}

void Texture2D::_getData(SharedPtr<Callback> done) {
    if (_refuseCompressed("cannot get data on compressed texture '%s'!\n")) return;
    if (imageBuffer_) {
        std::printf("Texture2D::_getData() - returning EXISTING data\n");
        Texture::_getData(done);
        return;
    }
    std::printf("Texture2D::_getData() - reading data from disk\n");
    mGetDataCallback = done;
    PropertyList user;
    // With the first flag off, _fileLoaded leaves the GL texture, the sizes and the load callback
    // alone and just stores the pixels.
    user.setValueForKey(kInitTexKey, Property(0));
    user.setValueForKey(kKeepBufferKey, Property(1));
    FileManager::getInstancePtr()->readFile(mFileName, makeCallback(this, &Texture2D::_fileLoaded), user, mPolicy);
}

// Leaves this texture bound, and the methods that create a GL texture rely on that for their
// upload.
void Texture2D::_applySettings() {
    if (name_ == NO_TEXTURE) return;
    GraphicsGL::bindTexture(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(mSettings.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(mSettings.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(mSettings.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(mSettings.wrapV));
}

}  // namespace Quendal
