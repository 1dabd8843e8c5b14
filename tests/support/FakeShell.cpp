/*
 * Keeps a record of the messages offered on the bus and a table from request id to the function
 * that replies. The three ways to script a request each store one function under its id, so the
 * last one given for an id wins. messageRx records first and then looks up the table.
 */
#include "support/FakeShell.h"

#include "Messaging/BroadcastManager.h"
#include "support/FrameStepper.h"

namespace TestSupport {

FakeShell::FakeShell() : MessageReceiver(Quendal::MC_GENERAL) {}

FakeShell::~FakeShell() = default;

void FakeShell::answer(int requestId, int replyId, const Quendal::PropertyList& reply) {
    // The reply is captured by value, so the test may pass a temporary list.
    mAnswers[requestId] = [replyId, reply](const Quendal::Message&) {
        Quendal::Message message(Quendal::MC_GENERAL, replyId);
        message.mProperties = reply;
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    };
}

void FakeShell::answerWith(int requestId, std::function<void(const Quendal::Message&)> reply) {
    mAnswers[requestId] = std::move(reply);
}

void FakeShell::swallow(int requestId) {
    // An empty function, not a missing entry: messageRx consumes only ids it finds in the table.
    mAnswers[requestId] = [](const Quendal::Message&) {};
}

void FakeShell::forget(int requestId) {
    mAnswers.erase(requestId);
}

bool FakeShell::messageRx(const Quendal::Message& message) {
    // Recorded before the lookup, so messages without an answer count too, and a reply broadcast
    // from inside lands after its request.
    mReceived.push_back({FrameStepper::currentFrame(), message.mID, message.mProperties});
    auto answer = mAnswers.find(message.mID);
    if (answer == mAnswers.end()) return false;
    // A copy: the reply may change the table (answer, forget) while it runs.
    std::function<void(const Quendal::Message&)> reply = answer->second;
    reply(message);
    return true;
}

std::vector<FakeShell::Received> FakeShell::received(int id) const {
    std::vector<Received> out;
    for (const Received& r : mReceived) {
        if (r.id == id) out.push_back(r);
    }
    return out;
}

int FakeShell::count(int id) const {
    int n = 0;
    for (const Received& r : mReceived) n += r.id == id ? 1 : 0;
    return n;
}

std::vector<int> FakeShell::ids() const {
    std::vector<int> out;
    for (const Received& r : mReceived) out.push_back(r.id);
    return out;
}

}  // namespace TestSupport
