/*
 * Pins down how the shared BroadcastManager walks its receivers: filtered by category mask, in
 * registration order, and ended early by a receiver that returns true. Receivers join by being
 * constructed and leave by being destroyed, so the order of declarations in a test is the order of
 * delivery. Delivery is synchronous, which lets a handler broadcast, create or destroy receivers
 * in mid-walk; the log shared by a test's receivers shows the resulting order.
 */
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// Records every message it is offered as "name:id" and runs an optional action.
class RecordingReceiver : public MessageReceiver {
public:
    RecordingReceiver(const std::string& name, MessageCategory mask, std::vector<std::string>& log)
        : MessageReceiver(mask), mName(name), mLog(log) {}

    bool messageRx(const Message& message) override {
        // Logged before the action runs, so entries from a nested broadcast follow the entry that
        // caused them.
        mLog.push_back(mName + ":" + std::to_string(message.mID));
        if (mAction) mAction(message);
        return mConsume;
    }

    std::string mName;
    // Belongs to the test, which declares it before the receivers so that it outlives them.
    std::vector<std::string>& mLog;
    bool mConsume = false;
    std::function<void(const Message&)> mAction;
};

typedef std::vector<std::string> Log;

TEST(BroadcastManagerTest, DeliversByMaskInRegistrationOrderUntilConsumed) {
    Log log;
    // Mask 16 shares a bit with MC_GENERAL and mask 1 does not, so message 7 reaches A and C but
    // passes B by.
    RecordingReceiver a("A", 16, log);
    RecordingReceiver b("B", 1, log);
    RecordingReceiver c("C", MC_ALL, log);

    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 7));
    EXPECT_EQ(Log({"A:7", "C:7"}), log);

    log.clear();
    BroadcastManager::getInstancePtr()->messageTx(Message(0, 8));
    EXPECT_TRUE(log.empty()) << "category 0 shares no bit with any mask";

    log.clear();
    a.mConsume = true;
    // This category matches B's mask as well, but A is registered first and consumes the message,
    // so neither B nor C is offered it.
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL | 1, 9));
    EXPECT_EQ(Log({"A:9"}), log);
}

TEST(BroadcastManagerTest, ReplyFromHandlerArrivesBeforeOuterBroadcastReturns) {
    Log log;
    RecordingReceiver requester("R", MC_GENERAL, log);
    RecordingReceiver other("O", MC_GENERAL, log);
    requester.mAction = [&](const Message& message) {
        // The requester's mask also matches its own reply. Without this check, message 1028 would
        // set off another reply, and so on without end.
        if (message.mID != 1027) return;
        Message reply(MC_GENERAL, 1028);
        reply.mProperties.setValueForKey("numSteps", Property(3));
        BroadcastManager::getInstancePtr()->messageTx(reply);
        log.push_back("R:returned");
    };
    int stepsSeen = -1;
    other.mAction = [&](const Message& message) {
        if (message.mID == 1028) stepsSeen = message.mProperties["numSteps"].asInt();
    };

    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 1027));

    // The whole walk for 1028 runs inside R's handler. The outer walk then goes on to O, which
    // therefore sees the reply before the request.
    EXPECT_EQ(Log({"R:1027", "R:1028", "O:1028", "R:returned", "O:1027"}), log);
    EXPECT_EQ(3, stepsSeen);
}

TEST(BroadcastManagerTest, ReceiverMadeDuringBroadcastIsOfferedTheSameMessageLast) {
    Log log;
    std::vector<std::unique_ptr<RecordingReceiver>> made;
    RecordingReceiver maker("M", MC_GENERAL, log);
    RecordingReceiver existing("E", MC_GENERAL, log);
    maker.mAction = [&](const Message&) {
        // Enough receivers to force the list to reallocate mid-walk.
        if (made.empty())
            for (int i = 0; i < 40; ++i) made.emplace_back(new RecordingReceiver("N" + std::to_string(i), 16, log));
    };

    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 5));

    // M and E, plus the 40 receivers made in M's handler.
    ASSERT_EQ(42u, log.size());
    EXPECT_EQ("M:5", log[0]);
    EXPECT_EQ("E:5", log[1]);
    EXPECT_EQ("N0:5", log[2]);
    EXPECT_EQ("N39:5", log[41]);
}

// A one-shot listener: removes itself from inside its own handler.
class SelfDeletingReceiver : public MessageReceiver {
public:
    explicit SelfDeletingReceiver(Log& log) : MessageReceiver(MC_GENERAL), mLog(log) {}
    bool messageRx(const Message& message) override {
        mLog.push_back("S:" + std::to_string(message.mID));
        // The object must come from new. No member may be touched after this line, so the log
        // entry is written before it.
        delete this;
        return false;
    }
    Log& mLog;
};

TEST(BroadcastManagerTest, DestroyingReceiversDuringBroadcastKeepsOrderAndSkipsNobody) {
    struct Case {
        const char* name;
        int destroyer;  // index into {A, B, C, D}
        int victim;
        Log expected;
    };
    const Case cases[] = {
        {"a later receiver is not offered the message", 0, 2, {"A:1", "B:1", "D:1"}},
        {"the next receiver is not offered the message", 0, 1, {"A:1", "C:1", "D:1"}},
        {"an earlier receiver does not make the walk skip", 2, 0, {"A:1", "B:1", "C:1", "D:1"}},
        {"the previous receiver does not make the walk skip", 2, 1, {"A:1", "B:1", "C:1", "D:1"}},
    };
    for (const Case& test : cases) {
        Log log;
        std::unique_ptr<RecordingReceiver> receivers[4];
        const char* names[4] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) receivers[i].reset(new RecordingReceiver(names[i], MC_GENERAL, log));
        const int victim = test.victim;
        // If the list closed the gap while the walk kept its index, removing A during C's turn
        // would move D into C's place and D would be passed over.
        receivers[test.destroyer]->mAction = [&](const Message&) { receivers[victim].reset(); };

        BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 1));
        EXPECT_EQ(test.expected, log) << test.name;

        // The survivors still hear later messages, in their original order.
        log.clear();
        receivers[test.destroyer]->mAction = nullptr;
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 2));
        Log survivors;
        for (int i = 0; i < 4; ++i)
            if (i != victim) survivors.push_back(std::string(names[i]) + ":2");
        EXPECT_EQ(survivors, log) << test.name;
    }
}

TEST(BroadcastManagerTest, ReceiverDeletingItselfInItsHandler) {
    Log log;
    RecordingReceiver a("A", MC_GENERAL, log);
    // No pointer is kept because the receiver frees itself on message 1. It is registered between
    // A and B, so B shows whether the walk goes on past the freed entry.
    new SelfDeletingReceiver(log);
    RecordingReceiver b("B", MC_GENERAL, log);

    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 1));
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 2));

    EXPECT_EQ(Log({"A:1", "S:1", "B:1", "A:2", "B:2"}), log);
}

TEST(BroadcastManagerTest, ReceiverHandlerSeesItsOwnNestedBroadcastOnlyOnce) {
    Log log;
    RecordingReceiver a("A", MC_GENERAL, log);
    a.mAction = [&](const Message& message) {
        if (message.mID < 3) BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, message.mID + 1));
    };
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_GENERAL, 1));
    // The handler nests until ID 3. As the inner walks return, the outer ones find no further
    // receiver, and A is not offered an old message again.
    EXPECT_EQ(Log({"A:1", "A:2", "A:3"}), log);
}

}  // namespace
