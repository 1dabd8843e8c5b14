// Switches in the level: the objects each one drives, as the level file
// links them, and the hollow a flip switch sits in.

#include "World/World.h"

#include "Interactive/InteractiveObject.h"
#include "Interactive/Switch.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <cmath>

namespace Tovik {

using Quendal::Vector2;

// A link from something that is not a switch, or to a missing object, is
// logged and left out.
void World::_linkSwitches() {
    using Quendal::Logger;
    for (const auto& link : mConnections.switches) {
        std::map<std::string, InteractiveObject*>::const_iterator from = mObjectNames.find(link.first);
        std::map<std::string, InteractiveObject*>::const_iterator to = mObjectNames.find(link.second);
        if (from == mObjectNames.end() || to == mObjectNames.end() ||
            from->second->mObjectType != InteractiveObject::OT_SWITCH) {
            Logger::printf("SVK", Logger::SEV_ERROR, "level '%s': switch '%s' cannot drive '%s'; not linked\n",
                           mLevelXmlName.c_str(), link.first.c_str(), link.second.c_str());
            continue;
        }
        static_cast<Switch*>(from->second)->connectObject(to->second);
    }
}

void World::_digSwitchHollow(Switch* switchObject) {
    if (switchObject->mSwitchType != Switch::ST_FLIP) return;
    const float reach = 5.0f * switchObject->getWorldScale().length();
    const float angle = switchObject->getWorldAngle() + float(M_PI) * 0.5f;
    const Vector2 p = switchObject->getWorldPosition() + Vector2(std::cos(angle), std::sin(angle)) * reach;
    _clearMaterialInCapsule(p, p, float(TK::SWITCH_CUT_RADIUS), std::vector<int>(1, TK::MT_Dirt), false, false);
}

}  // namespace Tovik
