#pragma once

// Header-only helpers for tests that talk on the message bus as the shell
// does: a property list of int values, and a broadcast of one message.
//
//   TestSupport::send(1035, TestSupport::props({{"IsConnectedToWifi", 1}}));

#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Utilities/PropertyList.h"

#include <initializer_list>
#include <utility>

namespace TestSupport {

inline Quendal::PropertyList props(std::initializer_list<std::pair<const char*, int>> values) {
    Quendal::PropertyList list;
    for (const auto& [key, value] : values) list.setValueForKey(key, value);
    return list;
}

inline void send(int id, const Quendal::PropertyList& properties = Quendal::PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

}  // namespace TestSupport
