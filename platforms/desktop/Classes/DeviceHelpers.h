#pragma once

#include "Math/Vector2.h"

#include <string>

namespace Tovik {

// The device questions of the boot, answered from the shell's DeviceInfo.
class DeviceHelpers {
public:
    DeviceHelpers() = delete;

    static bool isIpad();
    static float screenScale();
    // Millimetres, (width, height).
    static Quendal::Vector2 screenDimensionsInMMPortrait();
    static Quendal::Vector2 screenDimensionsInMMLandscape();
    // The machine name ("iPhone2,1", or "desktop" by default).
    static std::string platform();
    static int memsizeMB();
    // The model name of platform(), null for a machine the table does not list.
    static const char* platformString();
    static const char* platformStringFor(const std::string& machine);
};

}  // namespace Tovik
