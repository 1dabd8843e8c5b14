#pragma once

#include "Messaging/Message.h"

#include <vector>

namespace Quendal {

class MessageReceiver;

// Process-wide synchronous bus. Delivery order is registration order, and a
// message sent from inside a handler is delivered completely before the outer
// broadcast continues, so replies arrive before the request's messageTx returns.
class BroadcastManager {
public:
    static BroadcastManager* getInstancePtr();

    // Offers message to every receiver whose mask shares a bit with its category
    // until one consumes it. Receivers may be created or destroyed by handlers.
    void messageTx(const Message& message);

private:
    friend class MessageReceiver;

    BroadcastManager();

    void _addReceiver(MessageReceiver* receiver);
    void _removeReceiver(MessageReceiver* receiver);

    // Not owned. Walked by index, never by iterator: handlers may register
    // receivers, which can move the storage.
    std::vector<MessageReceiver*> mReceivers;

    // Current index of every walk in progress (nested broadcasts), so that a
    // receiver removed at or before a walk's position does not make that walk
    // skip the receiver that slides into its place.
    std::vector<int*> mActiveWalks;
};

}  // namespace Quendal
