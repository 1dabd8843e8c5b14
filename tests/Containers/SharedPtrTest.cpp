/*
 * Checks the reference counting of SharedPtr and the calls made through Callback objects. The
 * pointer tests watch Tracked, whose static counters record constructions and deletions, so an
 * early, missing or doubled delete shows up as a wrong number. The callback tests use a receiver
 * that records its calls, including through an overriding class and with null targets.
 */
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <gtest/gtest.h>

using namespace Quendal;

namespace {

// Counts live instances so deletions can be checked exactly.
struct Tracked {
    static int alive;
    static int deleted;
    Tracked() { ++alive; }
    // Virtual because the cast test releases a TrackedChild through a SharedPtr<Tracked>; deleting
    // it through the base pointer needs this.
    virtual ~Tracked() { --alive; ++deleted; }
};
int Tracked::alive = 0;
int Tracked::deleted = 0;

struct TrackedChild : Tracked {};

class SharedPtrTest : public ::testing::Test {
protected:
    // The counters are static and shared by the tests, so they are set back before each one.
    void SetUp() override { Tracked::alive = Tracked::deleted = 0; }
};

}  // namespace

TEST_F(SharedPtrTest, EmptyHandlesCarryNoCount) {
    SharedPtr<Tracked> a;
    SharedPtr<Tracked> b(static_cast<Tracked*>(nullptr));
    SharedPtr<Tracked> c(b);
    a = b;
    EXPECT_EQ(a.useCount(), 0);
    EXPECT_EQ(c.useCount(), 0);
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(Tracked::deleted, 0);
}

TEST_F(SharedPtrTest, LastReleaseDeletesOnce) {
    {
        SharedPtr<Tracked> a(new Tracked);
        {
            SharedPtr<Tracked> b(a);
            SharedPtr<Tracked> c = b;
            EXPECT_EQ(a.useCount(), 3);
        }
        EXPECT_EQ(a.useCount(), 1);
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(SharedPtrTest, SelfAndSameObjectAssignmentKeepCount) {
    SharedPtr<Tracked> a(new Tracked);
    SharedPtr<Tracked> b(a);
    SharedPtr<Tracked>& alias = a;
    a = alias;
    a = b;
    // The two handles already share one object, so neither assignment may change the count or
    // release it.
    EXPECT_EQ(a.useCount(), 2);
    EXPECT_EQ(Tracked::deleted, 0);
}

TEST_F(SharedPtrTest, AssignmentReleasesPreviousObject) {
    SharedPtr<Tracked> a(new Tracked);
    SharedPtr<Tracked> b(new Tracked);
    Tracked* y = b.get();
    a = b;
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_EQ(a.get(), y);
    EXPECT_EQ(b.useCount(), 2);
}

TEST_F(SharedPtrTest, CastSharesCountAndDeletesThroughBase) {
    SharedPtr<Tracked> base;
    {
        SharedPtr<TrackedChild> child(new TrackedChild);
        base = static_pointer_cast<Tracked>(child);
        // The cast handle joins the existing count instead of starting its own: base and child
        // make 2, and back makes 3. When the block ends, base alone keeps the object alive.
        EXPECT_EQ(child.useCount(), 2);
        SharedPtr<TrackedChild> back = static_pointer_cast<TrackedChild>(base);
        EXPECT_EQ(back.useCount(), 3);
    }
    EXPECT_EQ(base.useCount(), 1);
    base = SharedPtr<Tracked>();
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_TRUE(static_pointer_cast<TrackedChild>(SharedPtr<Tracked>()).isNull());
}

TEST_F(SharedPtrTest, DereferencingEmptyHandleStops) {
    SharedPtr<Tracked> empty;
    // EXPECT_DEATH runs the statement in a separate process and matches the pattern against what
    // that process writes to stderr, so the test depends on that wording.
    EXPECT_DEATH((void)empty.operator->(), "mResource != 0");
}

namespace {

struct Receiver {
    int calls = 0;
    void* last = nullptr;
    virtual ~Receiver() {}
    virtual void onDone(void* data) {
        ++calls;
        last = data;
    }
};

struct DerivedReceiver : Receiver {
    bool derivedRan = false;
    void onDone(void* data) override {
        derivedRan = true;
        Receiver::onDone(data);
    }
};

int gFreeCalls = 0;
void freeFunction(void*) { ++gFreeCalls; }

}  // namespace

TEST(CallbackTest, MemberCallbackRunsOverrideOfDynamicClass) {
    DerivedReceiver receiver;
    // The method is named through the base class, but a call through a pointer to a virtual member
    // still reaches the override. The override then calls the base version, which is what sets
    // last.
    SharedPtr<Callback> cb = makeCallback<Receiver>(&receiver, &Receiver::onDone);
    int record = 7;
    cb->invoke(&record);
    EXPECT_TRUE(receiver.derivedRan);
    EXPECT_EQ(receiver.last, &record);
    EXPECT_EQ(cb.useCount(), 1);
}

TEST(CallbackTest, NullTargetsDoNothing) {
    Callback none(nullptr);
    none.invoke(nullptr);
    MemberCallback<Receiver> noObject(nullptr, &Receiver::onDone);
    noObject.invoke(nullptr);
    Receiver r;
    // Here the object exists and the method is missing, the reverse of noObject. Only this
    // callback refers to the receiver, so the count of 0 speaks for this case.
    MemberCallback<Receiver> noMethod(&r, nullptr);
    noMethod.invoke(nullptr);
    EXPECT_EQ(r.calls, 0);

    gFreeCalls = 0;
    // The temporary SharedPtr lives until the end of the full expression, so the callback outlasts
    // its own invoke.
    makeCallback(&freeFunction)->invoke(nullptr);
    EXPECT_EQ(gFreeCalls, 1);
}
