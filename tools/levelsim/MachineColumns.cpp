// Every other kind the world steps: fans, floaters, balloons, temperature
// balls and rays, mirrors and their stoppers, icy-hots, grates, converters,
// pipes, balloon vacuums and evil objects each show the state a reader of
// the run wants; any kind no family writes (plain objects among them) shows
// its position, so no stepped object goes unreported.

#include "levelsim/LevelSim.h"

#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Grate.h"
#include "Interactive/IcyHot.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace LevelSim {

namespace {

using Tovik::InteractiveObject;

// Rounds to one decimal, so a position of (12.5, -3) reads "at 12.5,-3.0".
std::string at(InteractiveObject& object) {
    const Quendal::Vector2 p = object.getWorldPosition();
    char text[48];
    std::snprintf(text, sizeof text, "at %.1f,%.1f", double(p.X), double(p.Y));
    return text;
}

// The factor is 180 divided by pi: 1.5708 radians prints as "90 deg". The angle is not wrapped, so
// more than a full turn shows above 360.
std::string degrees(float radians) {
    char text[24];
    std::snprintf(text, sizeof text, "%.0f deg", double(radians * 57.29578f));
    return text;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// Values outside 0 to 2 give "none"; the converter case depends on this by passing -1 when it has
// no current fluid.
const char* fluidName(int fluid) {
    switch (fluid) {
        case 0: return "steam";
        case 1: return "water";
        case 2: return "blackooze";
        default: return "none";
    }
}

}  // namespace

// Returns true for any object, falling back to its position, so it has to be asked after the other
// families' writers. Asked earlier, it would claim doors or spouts and their own columns would be
// lost.
bool machineColumns(InteractiveObject& object, Tally&, std::string& line) {
    const std::string name = std::string(" | ") + object.getName();
    switch (object.mObjectType) {
        case InteractiveObject::OT_FAN: {
            const auto& fan = static_cast<const Tovik::Fan&>(object);
            line += name + " (fan) " + onOff(fan.mOn);
            return true;
        }
        case InteractiveObject::OT_FLOATER:
            line += name + " (floater) " + at(object);
            return true;
        case InteractiveObject::OT_WATER_BALLOON: {
            const auto& balloon = static_cast<const Tovik::WaterBalloon&>(object);
            // Counts the contents held now, not since the last print, and adds the suffix while a
            // spout is still attached.
            line += name + " (balloon) holds " + std::to_string(balloon.mContents.size()) +
                    (balloon.mAttachedSpout != nullptr ? " at its spout" : "");
            return true;
        }
        case InteractiveObject::OT_TEMPERATURE_BALL:
            line += name + " (temperature ball) " + at(object);
            return true;
        case InteractiveObject::OT_TEMPERATURE_RAY: {
            const auto& ray = static_cast<const Tovik::TemperatureRay&>(object);
            // The two parts are independent: the hit is reported from its own flag whether the ray
            // is on or off.
            line += name + " (ray) " + onOff(ray.mActive) + (ray.mTerrainHit ? " hits terrain" : "");
            return true;
        }
        case InteractiveObject::OT_MIRROR:
            line += name + " (mirror) " + degrees(object.getLocalAngle());
            return true;
        case InteractiveObject::OT_MIRROR_STOPPER:
            line += name + " (stopper) " + at(object);
            return true;
        case InteractiveObject::OT_ICY_HOT: {
            const auto& icyHot = static_cast<const Tovik::IcyHot&>(object);
            line += name + " (icy-hot) queued " + std::to_string(icyHot.mQueueCount);
            return true;
        }
        case InteractiveObject::OT_GRATE:
            // Asks the object itself through the base class, so no cast to the grate type is
            // needed.
            line += name + " (grate) " + (object.shouldOccludeVacuums() ? "blocks suction" : "open");
            return true;
        case InteractiveObject::OT_FLUID_CONVERTER: {
            const auto& converter = static_cast<const Tovik::FluidConverter&>(object);
            // The index is checked at both ends before use: with two fluids, 0 and 1 are looked
            // up, while -1 or 2 counts as unknown and prints "makes none".
            const bool known = converter.mCurrentIndex >= 0 && size_t(converter.mCurrentIndex) < converter.mFluidList.size();
            line += name + " (converter) makes " + fluidName(known ? converter.mFluidList[size_t(converter.mCurrentIndex)] : -1);
            return true;
        }
        case InteractiveObject::OT_PIPE:
            line += name + " (pipe) " + (static_cast<const Tovik::Pipe&>(object).mExploding ? "exploding" : "whole");
            return true;
        case InteractiveObject::OT_PUFFKIN_VACUUM:
            // The vacuum flag is read from the base class, so this case needs no cast either.
            line += name + " (balloon vacuum) suction " + onOff(object.mVacuumOn);
            return true;
        case InteractiveObject::OT_EVIL_OBJECT:
            line += name + " (evil object) " + at(object);
            return true;
        default:
            // Leaves the switch for the fallback below instead of returning false as goalColumns
            // does.
            break;
    }
    const int type = object.mObjectType;
    // The range test guards the table lookup. A type outside the table, or an entry whose name is
    // null, is labelled "plain", which also keeps a null pointer out of the string addition.
    const char* kind = type >= 0 && type < InteractiveObject::OT_NUM_TYPES ? InteractiveObject::kTypeTable[type].name
                                                                           : nullptr;
    line += name + " (" + (kind != nullptr ? kind : "plain") + ") " + at(object);
    return true;
}

}  // namespace LevelSim
