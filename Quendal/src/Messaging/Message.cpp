#include "Messaging/Message.h"

namespace Quendal {

Message::~Message() {}

}  // namespace Quendal
