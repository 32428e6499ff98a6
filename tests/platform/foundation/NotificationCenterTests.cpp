/*
 * Tests the shared NotificationCenter, which delivers a post synchronously to its matching
 * observers in the order they were added. There are two kinds of registration: an object observer,
 * whose callback gets the object back and which stops being called once the object is gone, and a
 * token from addObserverForName, which the center keeps until it is removed. The tests cover
 * sender filtering, removal by observer, by name and by token, changes made during a delivery, and
 * registrations coming and going on other threads while posting. Every test uses defaultCenter, so
 * uniqueName keeps their notification names apart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;
using platform::PlistDictionary;

namespace {

struct Observer {
    std::vector<std::string> seen;
    // Records each delivered name, so a test can see which posts reached this object.
    void note(const Notification& notification) { seen.push_back(notification.name()); }
};

// A name of its own per test, so that tests never see each other's observers.
std::string uniqueName(const char* base) {
    // One counter shared by every test and thread; for example, the third call made anywhere gives
    // "Gone.3" if its base is "Gone".
    static std::atomic<int> counter { 0 };
    return std::string(base) + "." + std::to_string(++counter);
}

}  // namespace

TEST(NotificationCenter, DeliversSynchronouslyInTheOrderObserversWereAdded) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("Order");
    std::vector<std::string> calls;
    auto first = std::make_shared<Observer>();
    center.addObserver(first, name, nullptr,
                       [&](Observer&, const Notification&) { calls.emplace_back("first"); });
    auto token = center.addObserverForName(name, nullptr, [&](const Notification& notification) {
        calls.emplace_back("token");
        EXPECT_EQ(notification.userInfo().at("key"), platform::PlistValue("value"));
    });
    auto third = std::make_shared<Observer>();
    center.addObserver(third, name, nullptr,
                       [&](Observer&, const Notification&) { calls.emplace_back("third"); });
    // Object observers and a token interleave in add order, so both kinds share one ordered list,
    // and the userInfo dictionary reaches the callbacks unchanged.
    center.post(name, nullptr, PlistDictionary { { "key", "value" } });
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "token", "third" }));
    // A post under any other name reaches none of the three.
    center.post(uniqueName("Other"));
    EXPECT_EQ(calls.size(), 3U);
    // first and third stay registered, but no later test posts their unique name.
    center.removeObserver(token);
}

TEST(NotificationCenter, SenderFilter) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("Sender");
    int senderA = 0;
    int senderB = 0;
    struct Case {
        const void* observedSender;
        std::vector<const void*> posted;
        int expectedCalls;
    };
    // A null observed sender matches every post, including one with a null sender: three posts
    // give three calls. A specific sender matches only posts from that address, so neither senderB
    // nor null counts: one call.
    std::vector<Case> cases {
        { nullptr, { &senderA, &senderB, nullptr }, 3 },   // any sender
        { &senderA, { &senderA, &senderB, nullptr }, 1 },  // only A
    };
    for (const auto& c : cases) {
        int calls = 0;
        auto observer = std::make_shared<Observer>();
        center.addObserver(observer, name, c.observedSender,
                           [&](Observer&, const Notification&) { ++calls; });
        for (const void* sender : c.posted) {
            center.post(name, sender);
        }
        EXPECT_EQ(calls, c.expectedCalls);
        // Without this removal, the first case's observer would also count toward the second
        // case's posts under the same name.
        center.removeObserver(observer);
    }
}

TEST(NotificationCenter, AnObserverThatIsGoneIsNeverCalledAndItsEntryIsDropped) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("Gone");
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> capturedWatch = captured;
    bool goneCalled = false;
    auto observer = std::make_shared<Observer>();
    center.addObserver(observer, name, nullptr,
                       [&goneCalled, captured](Observer&, const Notification&) { goneCalled = true; });
    captured.reset();
    observer.reset();
    // A new object may well take the gone one's address; it observes nothing.
    auto newcomer = std::make_shared<Observer>();
    // The post must find the observer expired, skip its callback, and destroy the entry along with
    // its captures.
    center.post(name);
    EXPECT_FALSE(goneCalled);
    EXPECT_TRUE(newcomer->seen.empty());
    // The entry, with what its callback captured, has been let go.
    EXPECT_TRUE(capturedWatch.expired());
}

TEST(NotificationCenter, RemovalByObserverAndByName) {
    auto& center = NotificationCenter::defaultCenter();
    auto one = uniqueName("One");
    auto two = uniqueName("Two");
    auto observer = std::make_shared<Observer>();
    // One callback serves both names; the center hands back the observer it was registered with.
    auto note = [](Observer& o, const Notification& n) { o.note(n); };
    center.addObserver(observer, one, nullptr, note);
    center.addObserver(observer, two, nullptr, note);
    // Giving a name removes only that one registration; the observer still gets `two`.
    center.removeObserver(observer, one);
    center.post(one);
    center.post(two);
    EXPECT_EQ(observer->seen, std::vector<std::string> { two });
    // Without a name, every remaining registration of the observer goes.
    center.removeObserver(observer);
    center.post(two);
    EXPECT_EQ(observer->seen.size(), 1U);

    int tokenCalls = 0;
    auto token = center.addObserverForName(one, nullptr, [&](const Notification&) { ++tokenCalls; });
    center.post(one);
    center.removeObserver(token);
    center.post(one);
    EXPECT_EQ(tokenCalls, 1);
}

TEST(NotificationCenter, ATokenObservationLastsUntilRemovedEvenWhenTheTokenIsDropped) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("Token");
    int calls = 0;
    std::weak_ptr<NotificationCenter::Observation> watch;
    {
        auto token = center.addObserverForName(name, nullptr, [&](const Notification&) { ++calls; });
        // The local token dies at the end of this block, yet the post below still calls it, so the
        // center keeps its own reference.
        watch = token;
    }
    center.post(name);
    EXPECT_EQ(calls, 1);
    // lock() still yields the observation, because the center holds it; once it is removed and
    // this temporary is gone, nothing is left and watch expires.
    center.removeObserver(watch.lock());
    center.post(name);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, ChangesDuringDeliveryApplyAtOnceForRemovalAndNextTimeForAdditions) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("During");
    std::vector<std::string> calls;
    auto later = std::make_shared<Observer>();
    auto added = std::make_shared<Observer>();
    std::shared_ptr<NotificationCenter::Observation> self;
    // `self` is captured by reference, so the callback sees the token assigned after
    // addObserverForName returns, and the observation holds no copy of itself.
    self = center.addObserverForName(name, nullptr, [&](const Notification&) {
        calls.emplace_back("self");
        center.removeObserver(self);   // itself
        center.removeObserver(later);  // an observer still to be called in this delivery
        center.addObserver(added, name, nullptr,
                           [&](Observer&, const Notification&) { calls.emplace_back("added"); });
    });
    center.addObserver(later, name, nullptr,
                       [&](Observer&, const Notification&) { calls.emplace_back("later"); });
    center.post(name);
    // In this delivery, `later` is skipped because it was removed first, and `added` is not called
    // because it joined after the delivery began.
    EXPECT_EQ(calls, std::vector<std::string> { "self" });
    center.post(name);
    // The second post reaches only `added`, since `self` and `later` are both gone.
    EXPECT_EQ(calls, (std::vector<std::string> { "self", "added" }));
    center.removeObserver(added);
}

TEST(NotificationCenter, ObserversComeAndGoFromOtherThreadsWhilePosting) {
    auto& center = NotificationCenter::defaultCenter();
    auto name = uniqueName("Threads");
    std::atomic<int> calls { 0 };
    std::atomic<bool> stop { false };
    auto steady = std::make_shared<Observer>();
    std::atomic<int> steadyCalls { 0 };
    center.addObserver(steady, name, nullptr, [&](Observer&, const Notification&) { ++steadyCalls; });
    std::vector<std::thread> churners;
    churners.reserve(3);
    for (int t = 0; t < 3; ++t) {
        // Each pass adds an object observer and a token, then removes the token. Posts can land at
        // any point in this cycle, so `calls` is left unchecked.
        churners.emplace_back([&] {
            while (!stop) {
                auto observer = std::make_shared<Observer>();
                center.addObserver(observer, name, nullptr, [&](Observer&, const Notification&) { ++calls; });
                auto token = center.addObserverForName(name, nullptr, [&](const Notification&) { ++calls; });
                center.removeObserver(token);
                // `observer` goes without being removed.
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        center.post(name);
    }
    // The churners capture locals by reference, so they are stopped and joined before those locals
    // go out of scope.
    stop = true;
    for (auto& churner : churners) {
        churner.join();
    }
    // Exactly one call per post to the steady observer: the churn on other threads neither dropped
    // nor repeated a delivery.
    EXPECT_EQ(steadyCalls.load(), 2000);
}
