#pragma once

#include <string>

namespace Tovik {

// A view the promoter lays its sponsor image over: the image covers the whole
// surface, in front of everything, until it is taken away.
class PromoSurface {
public:
    virtual ~PromoSurface() = default;
    virtual void showImage(const std::string& imagePath) = 0;
    virtual void removeImage() = 0;
};

}  // namespace Tovik
