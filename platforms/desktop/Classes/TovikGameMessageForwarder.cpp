/*
 * Logs every message it is offered, then reports it handled when the view controller answers
 * non-zero.
 */
#include "TovikGameMessageForwarder.h"

#include "TovikGameViewController.h"

namespace Tovik {

bool TovikGameMessageForwarder::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("TovikGameMessageForwarder", message);
    return mViewController != nullptr && mViewController->messageRx(message) != 0;
}

}  // namespace Tovik
