/*
 * Answers questions about the device from the shared DeviceInfo, with fixed screen sizes for the
 * two device classes and a table that turns machine names into model names.
 */
#include "DeviceHelpers.h"

#include "System/DeviceInfo.h"

namespace Tovik {

namespace {

struct ModelName {
    const char* machine;
    const char* name;
};

// Several machines may share one model name, so the table works from machine to name only. The
// search takes the first match, so a second row for the same machine would have no effect.
const ModelName kModels[] = {
    {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4G"},     {"iPhone3,2", "iPhone 4G"},     {"iPod1,1", "iPod touch 1G"},
    {"iPod2,1", "iPod touch 2G"},   {"iPod3,1", "iPod touch 3G"},   {"iPod4,1", "iPod touch 4G"},
    {"iPad1,1", "iPad 1G"},         {"iPad2,1", "iPad 2G"},         {"iPad2,2", "iPad 2G"},
    {"iPad2,3", "iPad 2G"},         {"iPad3,1", "iPad 3G"},         {"iPad3,2", "iPad 3G"},
    {"iPad3,3", "iPad 3G"},         {"i386", "Simulator"},          {"x86_64", "Simulator"},
};

}  // namespace

bool DeviceHelpers::isIpad() {
    return DeviceInfo::shared().isPad;
}

float DeviceHelpers::screenScale() {
    return DeviceInfo::shared().scale;
}

Quendal::Vector2 DeviceHelpers::screenDimensionsInMMPortrait() {
    // The size depends on isPad alone, not on the real screen or its scale.
    return isIpad() ? Quendal::Vector2(147.8f, 197.1f) : Quendal::Vector2(50.8f, 76.2f);
}

Quendal::Vector2 DeviceHelpers::screenDimensionsInMMLandscape() {
    const Quendal::Vector2 portrait = screenDimensionsInMMPortrait();
    // Derived by swapping the portrait sides, so the two stay in step: (50.8, 76.2) becomes (76.2,
    // 50.8).
    return Quendal::Vector2(portrait.Y, portrait.X);
}

std::string DeviceHelpers::platform() {
    return DeviceInfo::shared().machine;
}

int DeviceHelpers::memsizeMB() {
    return DeviceInfo::shared().memoryMB;
}

const char* DeviceHelpers::platformString() {
    return platformStringFor(platform());
}

const char* DeviceHelpers::platformStringFor(const std::string& machine) {
    // The whole name must match, including case: "iPhone2,1" gives "iPhone 3GS", while "desktop"
    // finds nothing. The returned text is a literal, so it outlives the call and must not be
    // freed.
    for (const ModelName& model : kModels) {
        if (machine == model.machine) return model.name;
    }
    // Callers have to test for null before building a std::string from the result.
    return nullptr;
}

}  // namespace Tovik
