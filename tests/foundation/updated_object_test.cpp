/*
 * Checks that change reports made between beginUpdate and the end of the token it returns are held
 * back and merged, and that a FreeMonitor can outlive its owner. CountingObject counts the calls
 * to change(), so a test can tell a report delivered at once from one kept until the bracket depth
 * is back at 0. In the monitor tests addRef pairs with release, while releaseByOwner belongs to
 * the owner's side.
 */
#include "foundation/UpdatedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class CountingObject : public UpdatedObject {
public:
    int changes = 0;
    // Runs inside change(), which lets a test report again while the state is still cNotifying;
    // when empty it is skipped.
    std::function<void()> duringChange;

protected:
    void change() override {
        ++changes;
        EXPECT_EQ(getState(), cNotifying);
        if (duringChange)
            duringChange();
    }
};

} // namespace

TEST(UpdatedObject, UnbracketedChangeNotifiesAtOnce) {
    CountingObject object;
    object.notifyChange();
    EXPECT_EQ(object.changes, 1);
    EXPECT_EQ(object.getState(), UpdatedObject::cIdle);
    object.notifyChange();
    EXPECT_EQ(object.changes, 2);
}

TEST(UpdatedObject, NestedBracketsGiveOneChangeWhenTheOuterTokenIsDeleted) {
    CountingObject object;
    std::unique_ptr<Update> outer(object.beginUpdate());
    object.notifyChange();
    {
        std::unique_ptr<Update> inner(object.beginUpdate());
        EXPECT_EQ(object.getUpdateDepth(), 2);
        object.notifyChange();
        object.notifyChange();
    }
    EXPECT_EQ(object.changes, 0);
    EXPECT_EQ(object.getState(), UpdatedObject::cChangePending);
    // Three reports were made, at depths 1, 2 and 2, yet taking the depth from 1 to 0 delivers
    // them as one change().
    outer.reset();
    EXPECT_EQ(object.changes, 1);
    EXPECT_EQ(object.getUpdateDepth(), 0);
    EXPECT_EQ(object.getState(), UpdatedObject::cIdle);
}

TEST(UpdatedObject, BracketWithoutChangeNotifiesNothing) {
    CountingObject object;
    delete object.beginUpdate();
    EXPECT_EQ(object.changes, 0);
}

TEST(UpdatedObject, BracketClosesOnceWhetherEndedOrDeleted) {
    CountingObject object;
    std::unique_ptr<Update> outer(object.beginUpdate());
    std::unique_ptr<Update> inner(object.beginUpdate());
    object.notifyChange();
    inner->endUpdate();
    EXPECT_EQ(object.getUpdateDepth(), 1);
    inner.reset(); // already ended: must not close the outer bracket too
    EXPECT_EQ(object.getUpdateDepth(), 1);
    EXPECT_EQ(object.changes, 0);
    outer.reset();
    EXPECT_EQ(object.changes, 1);
    EXPECT_EQ(object.getUpdateDepth(), 0);
}

TEST(UpdatedObject, BracketClosesWhenAnExceptionLeavesTheScope) {
    CountingObject object;
    try {
        std::unique_ptr<Update> update(object.beginUpdate());
        object.notifyChange();
        // Unwinding destroys the unique_ptr before the handler is entered, so the held change has
        // been delivered when the counts are read.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(object.changes, 1);
    EXPECT_EQ(object.getUpdateDepth(), 0);
}

TEST(UpdatedObject, ChangeReportedFromInsideChangeIsDropped) {
    CountingObject object;
    // If this nested report were delivered, change() would call itself through the lambda without
    // end.
    object.duringChange = [&] { object.notifyChange(); };
    object.notifyChange();
    EXPECT_EQ(object.changes, 1);
    EXPECT_EQ(object.getState(), UpdatedObject::cIdle);
}

TEST(FreeMonitor, CallbackThatDeletesTheOwnerFindsItDead) {
    struct Owner {
        FreeMonitor* monitor = new FreeMonitor;
        ~Owner() { monitor->releaseByOwner(); }
    };
    auto* owner = new Owner;
    FreeMonitor* monitor = owner->monitor;
    // Must come before the owner is deleted, whose destructor gives up the owner's hold on the
    // monitor.
    monitor->addRef();
    EXPECT_TRUE(monitor->isAlive());
    delete owner;                     // what a callback might cause while it runs
    EXPECT_FALSE(monitor->isAlive()); // still valid: the callback holds a reference
    monitor->release();               // the last reference deletes it (AddressSanitizer checks)
}

TEST(FreeMonitor, LivesWhileTheOwnerDoes) {
    auto* monitor = new FreeMonitor;
    monitor->addRef();
    monitor->release();
    EXPECT_TRUE(monitor->isAlive());
    monitor->releaseByOwner();
}
