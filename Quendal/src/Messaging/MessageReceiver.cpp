/*
 * Ties registration for broadcasts to object lifetime: constructing a receiver adds it to the
 * BroadcastManager and destroying it removes it.
 */
#include "Messaging/MessageReceiver.h"

#include "Messaging/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Quendal {

// Registration happens before any derived constructor body runs; a message arriving that early
// reaches the base messageRx, which declines it.
MessageReceiver::MessageReceiver(MessageCategory mask) : mCategoryMask(mask) {
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

MessageReceiver::~MessageReceiver() {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "MessageReceiver::~MessageReceiver()\n");
    BroadcastManager::getInstancePtr()->_removeReceiver(this);
}

bool MessageReceiver::messageRx(const Message&) { return false; }

void logMessageRx(const char* receiverName, const Message& message) {
    // The property description ends with its own newline.
    Logger::printf("SVK", Logger::SEV_DEBUG, "%s::messageRx( %d, %s )", receiverName, message.mID,
                   message.mProperties.description().c_str());
}

}  // namespace Quendal
