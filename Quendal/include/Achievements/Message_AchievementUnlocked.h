#pragma once

#include "Messaging/Message.h"

#include <string>

namespace Quendal {

// Sent on every change of an achievement's progress; the shell forwards it
// to the platform's achievement service.
class Message_AchievementUnlocked : public Message {
public:
    static const int MID_AchievementUnlocked = 0;
    static const char* const kPropAchievementIdentifier;  // "ach_identifier", string
    static const char* const kPropAchievementPercent;     // "ach_percent", float

    Message_AchievementUnlocked(const std::string& id, float percent);
};

}  // namespace Quendal
