#pragma once

#include "Messaging/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <functional>
#include <map>
#include <vector>

namespace TestSupport {

// The app shell as the screens meet it: a receiver on the message bus (mask
// MC_GENERAL) that records every message it is offered and answers the
// requests a test lists. Construct it before any screen, so that it is offered
// every message first, as the real shell's forwarder is.
//
// An answered request is consumed (no later receiver hears it) and its reply
// is broadcast from inside the request's broadcast, so the reply has arrived
// when the sender's messageTx returns. Replies are recorded too: the fake
// hears them first, like every other message.
//
//   TestSupport::FakeShell shell;                        // before the screens
//   shell.answer(1027, 1028, props({"numSteps", 1}));    // request -> reply
//   shell.swallow(1046);                                 // consumed, no reply
//   ... run frames ...
//   EXPECT_EQ(shell.count(1029), 1);
class FakeShell : public Quendal::MessageReceiver {
public:
    struct Received {
        int frame = 0;  // FrameStepper's frame number when it arrived
        int id = 0;
        Quendal::PropertyList properties;
    };

    FakeShell();
    ~FakeShell() override;

    // requestId is consumed and replyId broadcast with the properties.
    void answer(int requestId, int replyId, const Quendal::PropertyList& reply);
    // requestId is consumed and the function is called with the request; it may
    // broadcast whatever it likes.
    void answerWith(int requestId, std::function<void(const Quendal::Message&)> reply);
    // requestId is consumed without a reply.
    void swallow(int requestId);
    // Forgets what requestId was given.
    void forget(int requestId);

    bool messageRx(const Quendal::Message& message) override;

    const std::vector<Received>& received() const { return mReceived; }
    // Every recorded message with that id, in order.
    std::vector<Received> received(int id) const;
    int count(int id) const;
    // The ids in arrival order.
    std::vector<int> ids() const;
    void clear() { mReceived.clear(); }

private:
    std::map<int, std::function<void(const Quendal::Message&)>> mAnswers;
    std::vector<Received> mReceived;
};

}  // namespace TestSupport
