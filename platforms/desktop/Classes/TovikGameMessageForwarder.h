#pragma once

#include "Messaging/MessageReceiver.h"

namespace Tovik {

class TovikGameViewController;

// The shell's ear on the engine's message bus. Made before any screen, it is
// the first receiver and is offered every message; whatever the view
// controller answers non-zero to goes no further. Destroying it leaves the bus.
class TovikGameMessageForwarder : public Quendal::MessageReceiver {
public:
    explicit TovikGameMessageForwarder(TovikGameViewController* viewController)
        : MessageReceiver(Quendal::MC_ALL), mViewController(viewController) {}
    ~TovikGameMessageForwarder() override = default;

    bool messageRx(const Quendal::Message& message) override;

private:
    TovikGameViewController* mViewController;
};

}  // namespace Tovik
