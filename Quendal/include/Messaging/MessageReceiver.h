#pragma once

#include "Messaging/Message.h"

namespace Quendal {

// Base of every listener. Registration happens in this constructor and ends in
// the destructor, so a receiver hears broadcasts for its whole life, whatever
// state its owner is in (a covered screen still hears them).
class MessageReceiver {
public:
    explicit MessageReceiver(MessageCategory mask);
    virtual ~MessageReceiver();

    // True consumes the message: receivers registered later are not offered it.
    virtual bool messageRx(const Message& message);

    MessageCategory mCategoryMask;
};

// Debug trace that listeners put at the top of their messageRx.
void logMessageRx(const char* receiverName, const Message& message);

}  // namespace Quendal
