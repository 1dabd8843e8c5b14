/*
 * Describes a rectangle inside a parent texture, with its own size, UV range and draw offset but
 * the parent's GL name. detachParent lets go of the parent, and reloadParent fetches it again by
 * the file name noted at construction.
 */
#include "Graphics/Textures/Subtexture.h"

#include "Graphics/Textures/TextureManager.h"

#include <cassert>

namespace Quendal {

SharedPtr<Subtexture> createSubtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data) {
    return SharedPtr<Subtexture>(new Subtexture(name, parent, data));
}

// The parent must not be null, as its file name and GL name are read here.
Subtexture::Subtexture(const std::string& name, SharedPtr<Texture> parent, const TextureData& data)
    : Texture(name, TT_SUBTEXTURE, TextureSettings()), mParent(parent) {
    mSize = Vector2(float(data.width), float(data.height));
    width_ = data.width;
    height_ = data.height;
    mMinUV = Vector2(data.minU, data.minV);
    mMaxUV = Vector2(data.maxU, data.maxV);
    mDrawOffset = Vector2(data.offsetX, data.offsetY);
    mFlags = data.flags;
    mParentFileName = mParent->getFileName();
    // A borrowed copy: the destructor must not delete it, and it does not follow later changes in
    // the parent.
    name_ = mParent->name_;
}

Subtexture::~Subtexture() {}

// Pixels belong to the parent, so writing through a subtexture is a programming error.
void Subtexture::setData(SharedPtr<std::vector<Color>>) {
    assert(0);
}

void Subtexture::writeToFile(std::string) {
    assert(0);
}

void Subtexture::reloadParent(SharedPtr<Callback> done) {
    mParent = TextureManager::getManager()->getTexture(mParentFileName, done, FileManager::PP_PLATFORM_TAGS, false);
    name_ = mParent->name_;
}

// Needs a parent, so it must not be called between detachParent and reloadParent.
bool Subtexture::parentNotLoaded() const {
    return mParent->name_ == NO_TEXTURE;
}

void Subtexture::detachParent() {
    mParent = SharedPtr<Texture>();
    name_ = NO_TEXTURE;
}

}  // namespace Quendal
