#pragma once

#include "Graphics/Textures/Texture.h"

namespace Quendal {

// A named rectangle of an atlas texture. It draws with its parent's GL name and
// its own UV rectangle, size and offset. The texture manager detaches unused
// subtextures (parent released, name_ = NO_TEXTURE) so that the atlas image
// can be purged, and reattaches them with reloadParent.
class Subtexture : public Texture {
public:
    Subtexture(const std::string& name, SharedPtr<Texture> parent, const TextureData& data);
    ~Subtexture() override;

    // Pixels of an atlas image cannot be replaced or written: stops the program.
    using Texture::setData;
    void setData(SharedPtr<std::vector<Color>> data) override;
    void writeToFile(std::string path) override;

    // Fetches the parent again through the texture manager (done is told by
    // that load) and takes its GL name.
    void reloadParent(SharedPtr<Callback> done);
    // The parent has no GL texture. A parent must be held.
    bool parentNotLoaded() const;

    const SharedPtr<Texture>& getParent() const { return mParent; }
    const std::string& getParentFileName() const { return mParentFileName; }
    // Releases the parent and forgets its GL name.
    void detachParent();

private:
    SharedPtr<Texture> mParent;
    std::string mParentFileName;
};

SharedPtr<Subtexture> createSubtexture(std::string name, SharedPtr<Texture> parent, const TextureData& data);

}  // namespace Quendal
