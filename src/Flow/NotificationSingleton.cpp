#include "Flow/NotificationSingleton.h"

namespace Tovik {

NotificationSingleton& NotificationSingleton::getInstance() {
    static NotificationSingleton instance;
    return instance;
}

void NotificationSingleton::reloadFont() {}

}  // namespace Tovik
