/*
 * Builds the broadcast that carries an achievement's ID as text and its percentage as a float,
 * which listeners read back under the two keys defined here.
 */
#include "Achievements/Message_AchievementUnlocked.h"

namespace Quendal {

const char* const Message_AchievementUnlocked::kPropAchievementIdentifier = "ach_identifier";
const char* const Message_AchievementUnlocked::kPropAchievementPercent = "ach_percent";

Message_AchievementUnlocked::Message_AchievementUnlocked(const std::string& id, float percent)
    : Message(MC_GENERAL, MID_AchievementUnlocked) {
    mProperties.setValueForKey(kPropAchievementIdentifier, Property(id));
    mProperties.setValueForKey(kPropAchievementPercent, Property(percent));
}

}  // namespace Quendal
