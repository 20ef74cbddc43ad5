/*
 * Checks how the environment keeps time and tells producers about slices and resets. beginBlock()
 * raises the block counter, producers may be pulled, and endBlock(n) advances the sample position
 * by n and goes through the end-block subscriber list; reset() stores the position and goes
 * through a list of its own. In the end-block list, producers that asked for end-block calls form
 * a group at the front, followed by those with early mute calls and then those with late ones. The
 * counting nodes log their calls, and an id written to a shared vector shows the order.
 */
#include "dsp/support/graph_counting_nodes.h"

#include "dsp/graph/WaveEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using graph_test::CountingFilter;
using graph_test::CountingSource;

namespace {

TEST(GraphEnvironment, StartsAtRestWithTheDefaultRate) {
    wave::Environment env(256);
    EXPECT_EQ(env.getMaxBlockSize(), 256);
    EXPECT_EQ(env.getSampleRate(), 44100.0f);
    EXPECT_EQ(env.getSamplePosition(), 0u);
    EXPECT_EQ(env.getResetPosition(), 0u);
    EXPECT_EQ(env.getBlockCounter(), 0);
    ASSERT_NE(env.getSilentBlock(), nullptr);
    EXPECT_EQ(env.getSilentBlock()->getSize(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(env.getSilentBlock()->getData()[i], 0.0f);
    env.setSampleRate(96000.0f);
    EXPECT_EQ(env.getSampleRate(), 96000.0f);
}

TEST(GraphEnvironment, EndBlockWithoutSubscribersOnlyAdvancesThePosition) {
    wave::Environment env(256);
    env.beginBlock();
    env.endBlock(100);
    env.beginBlock();
    env.endBlock(256);
    // 100 + 256: the position grows by the length handed to endBlock(), not by the block size,
    // while the counter goes up once per beginBlock().
    EXPECT_EQ(env.getSamplePosition(), 356u);
    EXPECT_EQ(env.getBlockCounter(), 2);
}

TEST(GraphEnvironment, EndBlockOrderFollowsThePriorities) {
    wave::Environment env(64);
    std::vector<int> order;
    CountingSource p1(&env, 1, &order), p2(&env, 2, &order), p3(&env, 3, &order);
    CountingSource p4(&env, 4, &order), p5(&env, 5, &order);
    // Each end-block request goes in front of the earlier ones, so 1, 2, 3 are called as 3, 2, 1.
    // The mute subscribers stand behind this group and do not count in it, hence 3 and not 5
    // below.
    p1.enableEndBlockNotifications();
    p2.enableEndBlockNotifications();
    p3.enableEndBlockNotifications();
    p4.enableAutomaticMuteCalls(wave::cMuteCallsEarly);
    p5.enableAutomaticMuteCalls(wave::cMuteCallsLast);
    EXPECT_EQ(env.getPriorityGroupCount(), 3);

    env.beginBlock();
    env.endBlock(64);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4, 5}));
}

TEST(GraphEnvironment, AfterFrontSubscribersComeLastSubscribedFirst) {
    wave::Environment env(64);
    std::vector<int> order;
    CountingSource front(&env, 1, &order), a(&env, 2, &order), b(&env, 3, &order),
        back(&env, 4, &order);
    // The list grows as back; then a, back; then front, a, back; then front, b, a, back. An
    // after-front subscriber goes in directly behind the front group, which is still empty when a
    // arrives.
    env.subscribeEndBlockNotifications(&back, wave::Environment::cPriorityBack);
    env.subscribeEndBlockNotifications(&a, wave::Environment::cPriorityAfterFront);
    env.subscribeEndBlockNotifications(&front, wave::Environment::cPriorityFront);
    env.subscribeEndBlockNotifications(&b, wave::Environment::cPriorityAfterFront);
    EXPECT_EQ(env.getEndBlockSubscribers(), (std::vector<wave::Producer*>{&front, &b, &a, &back}));
    // These were subscribed at the environment directly, not through the producers' enable
    // methods, so the test takes them out again itself.
    for (wave::Producer* p : {&front, &a, &b, &back})
        env.unsubscribeEndBlockNotifications(p);
}

TEST(GraphEnvironment, AMuteCallGoesOnlyToProducersNobodyPulled) {
    wave::Environment env(64);
    CountingSource pulled(&env), idle(&env);
    pulled.enableAutomaticMuteCalls(wave::cMuteCallsEarly);
    idle.enableAutomaticMuteCalls(wave::cMuteCallsLast);

    env.beginBlock();
    pulled.pull(32, wave::cNormalPull);
    env.endBlock(32);

    ASSERT_EQ(pulled.calls.size(), 1u);
    EXPECT_EQ(pulled.calls[0].flags, wave::cNormalPull);
    ASSERT_EQ(idle.calls.size(), 1u);
    EXPECT_EQ(idle.calls[0].flags, wave::cMuteCall);
    EXPECT_EQ(idle.calls[0].n, 32);
    EXPECT_EQ(idle.calls[0].block, idle.getOwnBlock());
    // A mute call brings the producer's block counter up to date, even though nobody pulled it.
    EXPECT_EQ(idle.getLastBlockCounter(), env.getBlockCounter());
}

TEST(GraphEnvironment, AnEndBlockCallComesEverySliceEvenAfterAPull) {
    wave::Environment env(64);
    CountingSource source(&env);
    source.enableEndBlockNotifications();

    env.beginBlock();
    source.pull(64, wave::cNormalPull);
    env.endBlock(64);
    // Nobody pulls in this slice, yet the third call comes, with the slice's own length of 16.
    env.beginBlock();
    env.endBlock(16);

    ASSERT_EQ(source.calls.size(), 3u);
    EXPECT_EQ(source.calls[0].flags, wave::cNormalPull);
    EXPECT_EQ(source.calls[1].flags, wave::cEndBlockCall);
    EXPECT_EQ(source.calls[1].block, source.getOwnBlock());
    EXPECT_EQ(source.calls[2].flags, wave::cEndBlockCall);
    EXPECT_EQ(source.calls[2].n, 16);
}

TEST(GraphEnvironment, AnEndBlockFilterPullsAnInputNotYetProduced) {
    wave::Environment env(64);
    CountingSource input(&env);
    CountingFilter filter(&env);
    filter.setInput(&input);
    filter.enableEndBlockNotifications();

    env.beginBlock();
    env.endBlock(64); // input not produced in this slice: the end-block call produces it
    ASSERT_EQ(input.calls.size(), 1u);
    EXPECT_EQ(input.calls[0].flags, wave::cEndBlockCall);

    env.beginBlock();
    filter.pull(64, wave::cNormalPull);
    env.endBlock(64); // input already produced: not again
    // The filter has been called three times by now: end-block, pull, end-block. The input has two
    // calls, one per slice, and the last filter call gets the block that the pull produced.
    EXPECT_EQ(input.calls.size(), 2u);
    ASSERT_EQ(filter.calls.size(), 3u);
    EXPECT_EQ(filter.calls[2].flags, wave::cEndBlockCall);
    EXPECT_EQ(filter.calls[2].block, input.getOwnBlock());
}

// enableEndBlockNotifications and enableAutomaticMuteCalls subscribe only the first time.
TEST(GraphEnvironment, OnlyTheFirstNotificationRequestCounts) {
    struct Case {
        const char* name;
        int first; // 0 end-block calls, 1 early mute calls, 2 late mute calls
        int second;
        wave::Producer::NotificationMode mode;
    };
    const Case cases[] = {
        {"end-block then mute", 0, 1, wave::Producer::cEndBlockCalls},
        {"mute then end-block", 1, 0, wave::Producer::cAutomaticMuteCalls},
        {"end-block twice", 0, 0, wave::Producer::cEndBlockCalls},
        {"mute twice", 2, 1, wave::Producer::cAutomaticMuteCalls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::Environment env(64);
        CountingSource producer(&env);
        // The second request must leave both the mode and the list as the first one set them. A
        // first request for end-block calls adds to the front group and a first mute request does
        // not, so the group count is 1 or 0.
        for (int request : {c.first, c.second}) {
            if (request == 0)
                producer.enableEndBlockNotifications();
            else
                producer.enableAutomaticMuteCalls(request == 1 ? wave::cMuteCallsEarly
                                                               : wave::cMuteCallsLast);
        }
        EXPECT_EQ(producer.getNotificationMode(), c.mode);
        EXPECT_EQ(env.getEndBlockSubscribers().size(), 1u);
        EXPECT_EQ(env.getPriorityGroupCount(), c.first == 0 ? 1 : 0);
    }
}

TEST(GraphEnvironment, ADestroyedProducerLeavesBothListsInOrder) {
    wave::Environment env(64);
    std::vector<int> order;
    CountingSource a(&env, 1, &order), c(&env, 3, &order);
    // Held by pointer so that it can be destroyed in mid-test while its neighbours stay
    // subscribed.
    auto b = std::make_unique<CountingSource>(&env, 2, &order);
    for (CountingSource* p : {&a, b.get(), &c}) {
        p->enableAutomaticMuteCalls(wave::cMuteCallsLast);
        p->enableResetNotifications();
    }
    b.reset();
    EXPECT_EQ(env.getEndBlockSubscribers(), (std::vector<wave::Producer*>{&a, &c}));
    EXPECT_EQ(env.getResetSubscribers(), (std::vector<wave::Producer*>{&a, &c}));
    env.reset();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

// A front subscriber that goes away takes its place in the front group with it, so a later
// after-front subscriber still lands right behind the group.
TEST(GraphEnvironment, TheFrontGroupShrinksWithItsMembers) {
    wave::Environment env(64);
    std::vector<int> order;
    CountingSource kept(&env, 1, &order), late(&env, 3, &order);
    {
        CountingSource gone(&env, 2, &order);
        gone.enableEndBlockNotifications();
        // Goes in front of gone, so the list reads kept, gone and the group has two members until
        // the scope ends.
        kept.enableEndBlockNotifications();
    }
    EXPECT_EQ(env.getPriorityGroupCount(), 1);
    late.enableAutomaticMuteCalls(wave::cMuteCallsEarly);
    EXPECT_EQ(env.getEndBlockSubscribers(), (std::vector<wave::Producer*>{&kept, &late}));

    wave::Environment lone(64);
    CountingSource early(&lone);
    {
        CountingSource front(&lone);
        front.enableEndBlockNotifications();
    }
    // If the group count had stayed at 1, the early subscriber would belong at index 1 of an empty
    // list.
    early.enableAutomaticMuteCalls(wave::cMuteCallsEarly);
    EXPECT_EQ(lone.getEndBlockSubscribers(), (std::vector<wave::Producer*>{&early}));
}

TEST(GraphEnvironment, ResetRecordsThePositionAndCallsSubscribersInOrder) {
    wave::Environment env(64);
    std::vector<int> order;
    CountingSource a(&env, 1, &order), b(&env, 2, &order), unsubscribed(&env, 3, &order);
    // b asks first and is called first: reset subscribers keep the order of their requests, unlike
    // end-block subscribers, which are put in front.
    b.enableResetNotifications();
    a.enableResetNotifications();
    a.enableResetNotifications(); // once only
    EXPECT_TRUE(a.isResetSubscribed());
    EXPECT_FALSE(unsubscribed.isResetSubscribed());

    env.beginBlock();
    env.endBlock(40);
    env.reset();
    EXPECT_EQ(env.getResetPosition(), 40u);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(GraphEnvironment, SubscriberListsHoldRoomForEveryProducer) {
    wave::Environment env(16);
    std::vector<std::unique_ptr<CountingSource>> producers;
    for (int i = 0; i < 40; ++i)
        producers.push_back(std::make_unique<CountingSource>(&env));
    EXPECT_EQ(env.getProducerCount(), 40);
    env.registerProducer();
    EXPECT_EQ(env.getProducerCount(), 41);
    // Registration alone makes room in both lists, so a later subscription need not grow the
    // vectors. The 41st entry has no producer object behind it: registerProducer() raises the
    // count by itself.
    EXPECT_GE(env.getEndBlockSubscribers().capacity(), 41u);
    EXPECT_GE(env.getResetSubscribers().capacity(), 41u);
    producers.clear();
    EXPECT_EQ(env.getProducerCount(), 41); // never counts down
}

} // namespace
