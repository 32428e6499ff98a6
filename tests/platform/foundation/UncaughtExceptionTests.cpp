/*
 * Checks the uncaught-exception path. A `platform::Exception` records the call stack where it was
 * built, and `guardCallback` passes results through. An exception escaping from a run-loop task,
 * timer, thread, dispatch queue, operation queue or C callback reaches the installed handler on
 * the thread that failed, and the process then aborts. Death tests run each failure in a child
 * process and match the handler's report on standard error. A last test reads back, after the
 * abort, what the handler stored in the user defaults.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"

using platform::RunLoop;

namespace {

// Waits on the main run loop long enough for work elsewhere to fail.
void waitForTheEnd() {
    // The predicate is never true, so this just waits up to 5 seconds, long enough for the failure
    // elsewhere to end the process.
    RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(5));
}

// Installs a handler, then replaces it with one that reports what it received on standard error.
void installReportingHandler() {
    // This first handler exits with status 3; the death test expects SIGABRT, so it passes only if
    // the second handler replaced it.
    platform::setUncaughtExceptionHandler([](const platform::Exception&) { std::_Exit(3); });
    platform::setUncaughtExceptionHandler([](const platform::Exception& exception) {
        // Reports the name, reason, frame count and whether the handler ran on the main thread,
        // for the death tests' expected patterns.
        std::fprintf(stderr, "handler: name=%s reason=%s frames=%zu main=%d\n", exception.name().c_str(),
                     exception.reason().c_str(), exception.callStackSymbols().size(),
                     RunLoop::main().isCurrentThreadMain() ? 1 : 0);
    });
}

// A plain C comparator for `qsort`; the exception thrown inside the lambda goes through
// `guardCallback`, and the expected report shows it reaching the handler on the main thread.
extern "C" int compareThrowing(const void*, const void*) {
    return platform::guardCallback([]() -> int { throw std::logic_error("from a C callback"); });
}

}  // namespace

TEST(UncaughtException, ExceptionKeepsTheCallStackOfItsConstruction) {
    platform::Exception exception("TestException", "made here");
    // The stack is captured when the exception is constructed, so it is non-empty before anything
    // throws it.
    EXPECT_FALSE(exception.callStackSymbols().empty());
    EXPECT_EQ(exception.name(), "TestException");
    EXPECT_STREQ(exception.what(), "made here");
}

TEST(UncaughtException, GuardCallbackPassesResultsThrough) {
    EXPECT_EQ(platform::guardCallback([] { return 7; }), 7);
    int calls = 0;
    // A `void` callable is accepted too and runs exactly once.
    platform::guardCallback([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(UncaughtExceptionDeathTest, ReachesTheHandlerOnTheFailingThreadThenAborts) {
    // The "threadsafe" style runs each death test in a freshly started child, needed here because
    // the cases start threads and queues.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* where;
        std::function<void()> fail;
        const char* expected;
    };
    // Each expected pattern requires at least one frame and the right main-thread flag.
    // Non-platform exceptions are named by their standard type, and `throw 42` becomes
    // UnknownException.
    const Case cases[] = {
        { "run-loop task",
          [] {
              RunLoop::main().post(
                  [] { throw platform::Exception("TestException", "from a run-loop task"); });
              RunLoop::main().runUntilIdle();
          },
          "handler: name=TestException reason=from a run-loop task frames=[1-9][0-9]* main=1" },
        { "timer on the run loop",
          [] {
              RunLoop::main().postDelayed(1.0, [] { throw std::runtime_error("from a delayed call"); });
              RunLoop::main().advance(1.0);
          },
          "handler: name=std::runtime_error reason=from a delayed call frames=[1-9][0-9]* main=1" },
        { "std::thread",
          [] {
              std::thread([] { throw std::runtime_error("from a thread"); }).join();
              waitForTheEnd();
          },
          "handler: name=std::runtime_error reason=from a thread frames=[1-9][0-9]* main=0" },
        { "serial queue",
          [] {
              platform::DispatchQueue::createSerial("test.failing")->async([] {
                  throw platform::Exception("QueueException", "from a serial queue");
              });
              waitForTheEnd();
          },
          "handler: name=QueueException reason=from a serial queue frames=[1-9][0-9]* main=0" },
        { "global queue",
          [] {
              platform::DispatchQueue::global()->async(
                  [] { throw std::out_of_range("from the global queue"); });
              waitForTheEnd();
          },
          "handler: name=std::out_of_range reason=from the global queue frames=[1-9][0-9]* main=0" },
        { "operation queue",
          [] {
              auto queue = platform::OperationQueue::create();
              queue->addOperation([] { throw 42; });
              queue->waitUntilAllOperationsAreFinished();
          },
          "handler: name=UnknownException reason=an exception of unknown type frames=[1-9][0-9]* main=0" },
        { "C callback",
          [] {
              int values[] = { 2, 1 };
              // Two elements are enough to make `qsort` call the comparator.
              std::qsort(values, 2, sizeof(int), &compareThrowing);
          },
          "handler: name=std::logic_error reason=from a C callback frames=[1-9][0-9]* main=1" },
    };
    for (const auto& c : cases) {
        // The child installs the handler and triggers the failure; it must end by SIGABRT after
        // the handler's line is written.
        EXPECT_EXIT(
            {
                installReportingHandler();
                c.fail();
            },
            testing::KilledBySignal(SIGABRT), c.expected)
            << c.where;
    }
}

// What a handler stores in the user defaults survives the abort: the next launch reads it.
TEST(UncaughtExceptionDeathTest, WhatTheHandlerStoresInTheUserDefaultsIsOnDisk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::setUncaughtExceptionHandler([](const platform::Exception& exception) {
                // The handler writes the reason into the standard user defaults before the process
                // aborts.
                platform::UserDefaults::standard()->setString("crash", exception.reason());
            });
            RunLoop::main().post([] { throw std::runtime_error("kept for the next launch"); });
            RunLoop::main().runUntilIdle();
        },
        testing::KilledBySignal(SIGABRT), "");
    // Resetting makes the next `standard()` read from disk, as a new launch would, instead of
    // reusing this process's copy.
    platform::UserDefaults::resetStandardForTesting();
    auto stored = platform::UserDefaults::standard()->stringForKey("crash");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, "kept for the next launch");
}
