// A suite of its own: its program links none of the libraries behind requests, so that, as in the game,
// a session's first request loads and sets them up while the process may already be ending.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/foundation/OperationQueue.h"
#include "platform/net/URLSession.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

TEST(URLSessionProcessEnd, AProcessEndingAsItsFirstRequestStartsEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every few milliseconds across the libraries' loading and set-up.
    for (int delayMs = 0; delayMs < 40; delayMs += 2) {
        EXPECT_EXIT(
            {
                auto queue = platform::OperationQueue::create("ending process's queue");
                auto session = platform::URLSession::create(
                    platform::URLSessionConfiguration::defaultConfiguration(), nullptr, queue);
                lumaro::testing::ClosedLoopbackPort closed;
                session->dataTask(lumaro::testing::requestFor(closed.url("/")), [](auto, auto, auto) {})
                    ->resume();
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "ending " << delayMs << " ms after the request";
    }
}

}  // namespace
