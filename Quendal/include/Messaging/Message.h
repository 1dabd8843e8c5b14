#pragma once

#include "Utilities/PropertyList.h"

namespace Quendal {

// Category bits of a message, and the mask a receiver listens with. Six bits
// are available; the engine and the game send everything as MC_GENERAL.
typedef int MessageCategory;

enum : MessageCategory {
    MC_GENERAL = 16,
    MC_ALL = 63,
};

// One broadcast: built on the sender's stack, valid for the duration of
// BroadcastManager::messageTx. Subclasses only add constructors that fill
// mProperties, so receivers never need to know the concrete type.
class Message {
public:
    Message(MessageCategory category, int id) : mCategory(category), mID(id) {}
    virtual ~Message();

    MessageCategory mCategory;
    int mID;
    PropertyList mProperties;
};

}  // namespace Quendal
