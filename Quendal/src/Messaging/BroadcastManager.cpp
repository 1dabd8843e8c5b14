/*
 * Delivers a message to the registered receivers in order of registration, until one returns true.
 * Receivers may be added or removed by a handler, even in nested broadcasts: each running walk
 * publishes the address of its position in mActiveWalks, and removal corrects those positions.
 */
#include "Messaging/BroadcastManager.h"

#include "Messaging/MessageReceiver.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Quendal {

BroadcastManager* BroadcastManager::getInstancePtr() {
    // Never destroyed: receivers with static lifetime unregister during exit.
    static BroadcastManager* instance = new BroadcastManager();
    return instance;
}

BroadcastManager::BroadcastManager() {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "BroadcastManager::BroadcastManager()\n");
}

void BroadcastManager::messageTx(const Message& message) {
    int position = 0;
    mActiveWalks.push_back(&position);
    // The length is re-read every step: receivers made during a handler are
    // appended and offered this same message when the walk reaches them.
    for (; position < static_cast<int>(mReceivers.size()); ++position) {
        MessageReceiver* receiver = mReceivers[position];
        // A receiver is offered the message if its mask shares at least one bit with the category.
        if ((receiver->mCategoryMask & message.mCategory) == 0) continue;
        if (receiver->messageRx(message)) break;
    }
    mActiveWalks.pop_back();
}

void BroadcastManager::_addReceiver(MessageReceiver* receiver) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "BroadcastManager::_addReceiver( %p ) count %d\n",
                   static_cast<void*>(receiver), static_cast<int>(mReceivers.size()));
    mReceivers.push_back(receiver);
}

void BroadcastManager::_removeReceiver(MessageReceiver* receiver) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "BroadcastManager::_removeReceiver( %p )...",
                   static_cast<void*>(receiver));
    auto found = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (found == mReceivers.end()) {
        Logger::printf("Quendal", Logger::SEV_FATAL, "not found!  new count %d\n", static_cast<int>(mReceivers.size()));
        return;
    }
    const int removedIndex = static_cast<int>(found - mReceivers.begin());
    mReceivers.erase(found);
    for (int* walkPosition : mActiveWalks) {
        // Keeps the walk from skipping a receiver. If the one at index 1 removes itself, the
        // position drops to 0 and the loop's increment returns to 1, where its successor now sits.
        // Removing index 0 can leave -1 for a moment, so the position must be signed.
        if (removedIndex <= *walkPosition) --*walkPosition;
    }
    Logger::printf("Quendal", Logger::SEV_DEBUG, "found.  new count %d\n", static_cast<int>(mReceivers.size()));
}

}  // namespace Quendal
