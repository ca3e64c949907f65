// Multicast callbacks: order, unsubscribing, and changes from inside a call.
#include "platform/core/Callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {
struct Listener {
    // Borrowed, not owned: listeners share one vector, so its entries show the order across them.
    std::vector<std::string>* log;
    std::string name;
    void Hear(int v) { log->push_back(name + std::to_string(v)); }
};
} // namespace

TEST(CoreCallback, CallsInSubscriptionOrderAndRemovesTheLastMatchingSubscription) {
    std::vector<std::string> log;
    Callback<int> cb;
    Listener a{&log, "a"}, b{&log, "b"};
    cb.Subscribe(&a, &Listener::Hear);
    cb.Subscribe(&b, &Listener::Hear);
    cb.Subscribe(&a, &Listener::Hear);
    cb.Call(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));
    // Of the two entries for a, the later one goes: the next call gives a2, b2, where dropping the
    // earlier would give b2, a2.
    cb.Unsubscribe(&a, &Listener::Hear);
    log.clear();
    cb.Call(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
    cb.Unsubscribe(&b, &Listener::Hear);
    cb.Unsubscribe(&b, &Listener::Hear); // not subscribed any more: nothing
    EXPECT_EQ(cb.Count(), 1u);
    cb.Clear();
    log.clear();
    cb.Call(3);
    EXPECT_TRUE(log.empty());
}

TEST(CoreCallback, ChangesDuringACallTakeEffectAsDocumented) {
    std::vector<std::string> log;
    Callback<> cb;
    // Declared before the first subscriber, which captures it by reference and so reads the id
    // assigned further down.
    Callback<>::Id second = 0;
    cb.Subscribe([&] {
        log.push_back("first");
        cb.Unsubscribe(second);                        // removed: not called, even now
        cb.Subscribe([&] { log.push_back("added"); }); // added: from the next call on
    });
    second = cb.Subscribe([&] { log.push_back("second"); });
    cb.Subscribe([&] { log.push_back("third"); });
    cb.Call();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    log.clear();
    // The first subscriber runs again and adds another "added", which this call leaves out, so the
    // log holds just one.
    cb.Call();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "added"}));
}

TEST(CoreCallback, ASubscriberMayClearTheListAndCallAgainFromInside) {
    Callback<> cb;
    int depth = 0, calls = 0;
    cb.Subscribe([&] {
        ++calls;
        // Without this guard the recursion would not end. The nested call raises calls to 2, then
        // reaches the subscriber that clears the list while the outer call is still running.
        if (depth++ == 0)
            cb.Call();
    });
    cb.Subscribe([&] { cb.Clear(); });
    cb.Call();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(cb.Empty());
}
