// Crash capture: the report's fields and its description, the notification entry, and a process
// that dies of an uncaught exception leaving its report on disk.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "bugreporter/QuorvelSDK.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/bugreporter/QuorvelSDKTestSupport.h"

namespace quorvel_test {

// Made in a function of its own, exported and never inlined, so that its call stack names it.
[[gnu::noinline]] platform::Exception makeRangeException(const std::string& reason) {
    // The description shows this name inside NSExceptionName(_rawValue: ...).
    return platform::Exception("NSRangeException", reason);
}

}  // namespace quorvel_test

namespace {

using quorvel::QuorvelSDK;
using quorvel::QuorvelStorageKeys;
using quorvel_test::makeRangeException;

// Only the keys go into the set, so tests compare which fields exist regardless of order and
// values.
std::set<std::string> keysOf(const quorvel::QuorvelCrashReport& report) {
    std::set<std::string> keys;
    for (const auto& [key, value] : report) {
        keys.insert(key);
    }
    return keys;
}

class QuorvelCrashCaptureTests : public quorvel_test::QuorvelSDKFixture {};

TEST_F(QuorvelCrashCaptureTests, TheDescriptionHasItsEightPiecesWithTheRealCallStack) {
    struct Case {
        const char* reason;
        const char* head;
    };
    // The head is the screen name, a newline, the wrapped name, a blank, the reason, a blank, a
    // newline and the opening of the symbol list. With an empty reason, the two blanks meet, which
    // gives "))  \n[\"".
    const Case cases[] = {
        { "index 3 beyond bounds [0 .. 2]",
          "MenuViewController\n(NSExceptionName(_rawValue: NSRangeException)) index 3 beyond bounds [0 .. 2] "
          "\n[\"" },
        { "", "MenuViewController\n(NSExceptionName(_rawValue: NSRangeException))  \n[\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto exception = makeRangeException(c.reason);
        const auto text = QuorvelSDK::crashDescription("MenuViewController", exception);
        // Only the prefix is compared because the symbols after it depend on the build.
        EXPECT_EQ(text.substr(0, std::string(c.head).size()), c.head);
        EXPECT_TRUE(text.ends_with("\"])")) << text;
        // Symbolized and demangled: the innermost frame names the function that made the exception.
        ASSERT_FALSE(exception.callStackSymbols().empty());
        EXPECT_NE(exception.callStackSymbols().front().find("makeRangeException"), std::string::npos)
            << exception.callStackSymbols().front();
        // One quoted symbol per frame, separated by a comma and a blank.
        const auto list = text.substr(text.find('['));
        std::size_t separators = 0;
        // A separator is four characters long, so searching from at + 1 never counts one twice.
        // For example, "a", "b", "c" gives two separators and three frames.
        for (std::size_t at = list.find("\", \""); at != std::string::npos;
             at = list.find("\", \"", at + 1)) {
            ++separators;
        }
        EXPECT_EQ(separators + 1, exception.callStackSymbols().size());
    }
}

TEST_F(QuorvelCrashCaptureTests, TheReportCarriesItsFieldsWithOrWithoutRecordAndLastScreen) {
    // These twelve keys are present in every case; applicationsid is added only when an
    // application record is stored.
    const std::set<std::string> withoutId { "image",       "description",  "email",  "devicetypes",
                                            "devicemodel", "osversion",    "memory", "batteryLevel",
                                            "bugtypes",    "internettype", "method", "appversion" };
    auto withId = withoutId;
    withId.insert("applicationsid");
    struct Case {
        const char* name;
        bool record;
        bool lastScreen;
    };
    const Case cases[] = {
        { "record and last screen", true, true },
        { "no record", false, true },
        { "no last screen", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with neither key set, so what the previous case stored does not carry
        // over.
        defaults().removeObject(QuorvelStorageKeys::validAppKey);
        defaults().removeObject(QuorvelStorageKeys::lastOpenedViewController);
        if (c.record) {
            // The id is stored as a number; the report gives it as the string "101".
            sdk->storage()->storeApplicationRecord({ { "application_id", 101 } });
        }
        if (c.lastScreen) {
            defaults().setString(QuorvelStorageKeys::lastOpenedViewController, "GameViewController");
        }
        const auto report = QuorvelSDK::crashReport(*sdk->storage(), makeRangeException("bad index"));
        EXPECT_EQ(keysOf(report), c.record ? withId : withoutId);
        if (c.record) {
            EXPECT_EQ(*report.at("applicationsid").string(), "101");
        }
        // The screen name heads the description, so the description is empty exactly when no last
        // screen is stored.
        EXPECT_EQ(report.at("description").string()->empty(), !c.lastScreen);
        EXPECT_EQ(*report.at("bugtypes").string(), "crashed");
        EXPECT_EQ(*report.at("method").string(), "addIssue");
        EXPECT_EQ(*report.at("devicetypes").string(), "ios");
        // In every case the image field is an empty string.
        EXPECT_EQ(*report.at("image").string(), "");
    }
}

TEST_F(QuorvelCrashCaptureTests, TheNotificationStoresAReportOnlyWhenItCarriesAnException) {
    sdk->initiateWithKey("access-key");
    auto& center = platform::NotificationCenter::defaultCenter();
    // A notification whose object is a string, and one with no object at all, both leave no
    // pending report.
    center.post(
        platform::Notification(QuorvelSDK::uncaughtExceptionNotification, nullptr, {}, std::string("text")));
    center.post(QuorvelSDK::uncaughtExceptionNotification);
    EXPECT_FALSE(sdk->storage()->pendingCrashReport());
    center.post(platform::Notification(QuorvelSDK::uncaughtExceptionNotification, nullptr, {},
                                       makeRangeException("posted")));
    ASSERT_TRUE(sdk->storage()->pendingCrashReport());
    // A newer crash replaces the pending report.
    defaults().setString(QuorvelStorageKeys::lastOpenedViewController, "HSViewController");
    center.post(platform::Notification(QuorvelSDK::uncaughtExceptionNotification, nullptr, {},
                                       makeRangeException("newer")));
    EXPECT_TRUE(
        sdk->storage()->pendingCrashReport()->at("description").string()->starts_with("HSViewController"));
    settle();
}

// What the store's file holds under the crash key (read from disk, as the next launch would).
std::optional<platform::PlistValue> crashFlagOnDisk() {
    // Reads the file itself rather than the in-memory defaults, so only what reached disk counts.
    auto plist = platform::PropertyList::readFile(platform::UserDefaults::standard()->filePath());
    // A missing or unreadable file, or a root that is not a dictionary, gives nullopt, the same as
    // a missing key.
    if (!plist || !plist.value().dictionary()) {
        return std::nullopt;
    }
    const auto& dictionary = *plist.value().dictionary();
    auto found = dictionary.find(QuorvelStorageKeys::crashFlag);
    return found == dictionary.end() ? std::nullopt : std::optional(found->second);
}

TEST_F(QuorvelCrashCaptureTests, AProcessThatDiesOfAnUncaughtExceptionLeavesItsReportOnDisk) {
    // The threadsafe style re-runs the binary for each child, which is needed when the SDK's
    // threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Writes pending defaults to the file so the children and the later disk reads start from the
    // same state.
    defaults().synchronize();
    struct Case {
        const char* name;
        bool started;
        bool onAnotherThread;
        bool stored;
    };
    const Case cases[] = {
        { "before the start completed", false, false, false },
        { "on the main thread", true, false, true },
        { "on another thread", true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed and flushed in each case, so a report on disk can only come from this case's
        // child.
        defaults().removeObject(QuorvelStorageKeys::crashFlag);
        defaults().synchronize();
        EXPECT_EXIT(
            {
                if (!c.started) {
                    // The key match stays pending while the process crashes.
                    auto slow = lumaro::testing::LoopbackReply::json(200, "{}");
                    slow.delaySeconds = 5;
                    peer->enqueueReply(slow);
                }
                sdk->initiateWithKey("access-key");
                if (c.started) {
                    // Letting the key match complete first means the SDK has finished starting
                    // before the crash.
                    settle();
                }
                if (c.onAnotherThread) {
                    // An exception escaping a std::thread ends in std::terminate, so in this case
                    // the process dies here, before the post to the main loop.
                    std::thread([] {
                        throw platform::Exception("NSInvalidArgumentException", "from a worker");
                    }).join();
                }
                platform::RunLoop::main().post(
                    [] { throw platform::Exception("NSRangeException", "on main"); });
                platform::RunLoop::main().runUntilIdle();
            },
            testing::KilledBySignal(SIGABRT), "Terminating app due to uncaught exception");
        // Read after the child has died, as the next launch would read it.
        const auto onDisk = crashFlagOnDisk();
        EXPECT_EQ(onDisk.has_value(), c.stored);
        if (onDisk && onDisk->dictionary()) {
            // What is stored is the report itself, so its bug type can be checked.
            EXPECT_EQ(*onDisk->dictionary()->at("bugtypes").string(), "crashed");
        }
    }
}

}  // namespace
