// The start sequence: every shape of the key-match reply with its log lines, the report kinds the
// record sets and what they gate, the language settling, and the trigger switches.
#include <gtest/gtest.h>

#include <optional>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UncaughtException.h"
#include "tests/bugreporter/QuorvelSDKTestSupport.h"

namespace {

using quorvel::QuorvelLanguage;
using quorvel::QuorvelStorageKeys;

class QuorvelSDKStartTests : public quorvel_test::QuorvelSDKFixture {
protected:
    bool recordStored() { return sdk->storage()->applicationRecord().has_value(); }
};

// Each case seeds a record and clears the exception hook, then feeds one reply to
// handleKeyMatchReply directly, without a request, so the printed lines, the record and the hook
// all come from that reply alone.
TEST_F(QuorvelSDKStartTests, EveryReplyShapeLogsItsLinesAndKeepsOrRemovesTheRecord) {
    struct Case {
        const char* name;
        // Set from the value of the response_data key.
        std::optional<const char*> json;  // none: the client reports an error
        // The whole standard output, each line ending in a newline; a reply without msg prints the
        // success prefix with nothing after it.
        const char* lines;
        // Whether an application record is stored after the reply: only the transport error keeps
        // the seeded one, and only the accepted reply stores a new one.
        bool recordAfter;
        // Whether an uncaught-exception handler is installed after the reply.
        bool started;
    };
    // For example, "success with data that is no object" has no msg and an array for
    // response_data, so it prints an empty success line, then the missing-data error, and removes
    // the record.
    const Case cases[] = {
        { "transport error", std::nullopt, "The Internet connection appears to be offline.\n", true, false },
        { "array", R"([{"success":true}])", "QUORVEL-API-ERROR: Something wrong in callMatchAppKeyAPI JSON\n",
          false, false },
        { "success without data", R"({"success":true,"msg":"Key matched"})",
          "QUORVEL-API-SUCCESS: Key matched\nQUORVEL-API-ERROR: API success but app data doesn't come.\n",
          false, false },
        { "success with data that is no object", R"({"success":true,"response_data":[1]})",
          "QUORVEL-API-SUCCESS: \nQUORVEL-API-ERROR: API success but app data doesn't come.\n", false,
          false },
        { "refused", R"({"success":false,"msg":"Invalid key"})", "QUORVEL-API-SUCCESS: Invalid key\n", false,
          false },
        { "success not a boolean", R"({"success":"yes","msg":"m"})", "QUORVEL-API-SUCCESS: m\n", false,
          false },
        { "empty object", "{}", "QUORVEL-API-SUCCESS: \n", false, false },
        { "accepted",
          R"({"success":true,"msg":"ok","response_data":{"application_id":"7","quorvel_type":"2"}})",
          "QUORVEL-API-SUCCESS: ok\n", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears any handler left by the case before, so the started check sees only this case's
        // reply.
        platform::setUncaughtExceptionHandler({});
        // Seeds a record that the reply either keeps or removes.
        sdk->storage()->storeApplicationRecord({ { "application_id", "earlier" } });
        // Capture starts after the seeding, so only the reply's output is compared.
        platform::OutputCapture capture;
        if (c.json) {
            sdk->handleKeyMatchReply(quorvel::QuorvelReplyResult(platform::Json::Value::parse(*c.json)),
                                     std::nullopt);
        } else {
            // No result and a -1009 error: the error's message is printed as it stands, and the
            // record is kept.
            sdk->handleKeyMatchReply(
                std::nullopt,
                platform::Error {
                    "NSURLErrorDomain", -1009, "The Internet connection appears to be offline.", {} });
        }
        EXPECT_EQ(capture.standardOutput(), c.lines);
        EXPECT_EQ(recordStored(), c.recordAfter);
        // Only an accepted key installs the exception hook (and the other features).
        EXPECT_EQ(static_cast<bool>(platform::uncaughtExceptionHandler()), c.started);
    }
    // The accepted case runs last, so its response_data replaced the seeded record: "7", not
    // "earlier".
    EXPECT_EQ(sdk->storage()->applicationRecord()->at("application_id"), "7");
}

// A missing or non-string quorvel_type stores "1"; "1" sends both the session start and the crash
// upload, "23" sends only the session, "4" sends only the upload, and an empty string sends
// neither.
TEST_F(QuorvelSDKStartTests, TheRecordSetsTheReportKindsAndTheyGateSessionsAndTheCrashUpload) {
    struct Case {
        const char* record;
        const char* kinds;
        bool sessionSent;
        bool crashSent;
    };
    const Case cases[] = {
        { R"({"application_id":"101"})", "1", true, true },
        { R"({"application_id":"101","quorvel_type":4})", "1", true, true },
        { R"({"application_id":"101","quorvel_type":"23"})", "23", true, false },
        { R"({"application_id":"101","quorvel_type":"4"})", "4", false, true },
        { R"({"application_id":"101","quorvel_type":""})", "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // A pending crash report is seeded before every start, so each case shows whether its
        // kinds let the upload go out.
        quorvel::QuorvelCrashReport pending { { "method", std::string("addIssue") },
                                              { "bugtypes", std::string("crashed") },
                                              { "applicationsid", std::string("101") } };
        defaults().set(QuorvelStorageKeys::crashFlag, platform::PlistValue(pending));
        // Only requests sent after this mark belong to this case.
        const auto before = peer->requestCount();
        // Queues the service's acceptance with this case's record as response_data, which the
        // start's matchKeys request receives.
        acceptKeyWith(c.record);
        sdk->initiateWithKey("access-key");
        settle();
        // A second settle lets requests sent while the key reply is handled finish as well.
        settle();
        EXPECT_EQ(defaults().stringForKey(QuorvelStorageKeys::typeMultiple), c.kinds);
        const auto names = methods();
        // The requests of this case only, starting with its matchKeys.
        std::vector<std::string> sent(names.begin() + static_cast<long>(before), names.end());
        EXPECT_EQ(sent.front(), "matchKeys");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "startSession"), c.sessionSent ? 1 : 0);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "addIssue"), c.crashSent ? 1 : 0);
        // A sent report is removed by the service's success; one that was not sent stays.
        EXPECT_EQ(sdk->storage()->pendingCrashReport().has_value(), !c.crashSent);
    }
    // The last upload across all cases carries the seeded report's bugtypes, so the pending
    // report's fields reach the request.
    const auto upload = last("addIssue");
    EXPECT_EQ(upload.field("bugtypes"), "crashed");
}

// Both trigger switches are turned off and the recording flag set before the start, so the test
// can see that the start overrides all three.
TEST_F(QuorvelSDKStartTests, TheStartTurnsTheTriggersOnAndClearsTheRecordingFlag) {
    sdk->allowToReportBugByShakingMobile(false);
    sdk->allowToReportBugByScreenCapture(false);
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, true);
    sdk->initiateWithKey("access-key");
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::shakeDeviceCaptureScreen));
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::screenCapture));
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::screenRecordingOn));
    // Called after the start, a switch stays off.
    sdk->allowToReportBugByShakingMobile(false);
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::shakeDeviceCaptureScreen));
    // Lets the start's matchKeys request reach the service, which must receive the key that was
    // passed to initiateWithKey.
    settle();
    EXPECT_EQ(last("matchKeys").field("appkey"), "access-key");
}

// The device prefers French. Without a host choice made in this process, the start stores the
// device language, even over a German one an earlier launch left behind; a host choice wins in
// both cases.
TEST_F(QuorvelSDKStartTests, TheLanguageIsTheHostsChoiceInThisProcessElseTheDevicesAtEveryStart) {
    auto profile = platform::DeviceProfile::current();
    profile.systemVersion = "15.0";
    profile.preferredLanguages = { "fr-FR" };
    platform::DeviceProfile::setCurrent(profile);
    struct Case {
        const char* name;
        std::optional<QuorvelLanguage> storedEarlier;
        std::optional<QuorvelLanguage> hostChoice;
        QuorvelLanguage expected;
    };
    const Case cases[] = {
        { "nothing chosen", std::nullopt, std::nullopt, QuorvelLanguage::french },
        { "an earlier launch's choice", QuorvelLanguage::german, std::nullopt, QuorvelLanguage::french },
        { "the host's choice", std::nullopt, QuorvelLanguage::japanese, QuorvelLanguage::japanese },
        { "the host's choice over an earlier one", QuorvelLanguage::german, QuorvelLanguage::japanese,
          QuorvelLanguage::japanese },
    };
    const auto services = quorvel::QuorvelLanguageServices::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services->setSetLanguage(false);  // a new process
        defaults().removeObject(QuorvelStorageKeys::language);
        if (c.storedEarlier) {
            // Seeds the language that an earlier launch left in the store.
            ASSERT_FALSE(quorvel::UserDefaultsCodable::setCodable(defaults(), *c.storedEarlier,
                                                                  QuorvelStorageKeys::language));
        }
        if (c.hostChoice) {
            // A choice made in this process, before the start.
            sdk->setQuorvelSDKLanguage(*c.hostChoice);
        }
        sdk->initiateWithKey("access-key");
        auto stored =
            quorvel::UserDefaultsCodable::codable<QuorvelLanguage>(defaults(), QuorvelStorageKeys::language);
        // The start always leaves a stored language and marks the language as set.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored.value(), c.expected);
        EXPECT_TRUE(services->setLanguage());
        // Drains this start's requests before the next case.
        settle();
    }
}

// Each option writes its own storage key. The title setter changes only the titles it is given,
// and an endpoint set without public keys still counts as custom.
TEST_F(QuorvelSDKStartTests, TheOptionsWriteTheirKeysAndTheConfigurationSetters) {
    sdk->makeLogEnabled(false);
    sdk->showTutorialScreenFirstTime(true);
    sdk->allowBugCrashFromSimulator(false);
    EXPECT_FALSE(defaults().boolForKey(QuorvelStorageKeys::logEnabled));
    EXPECT_TRUE(defaults().boolForKey(QuorvelStorageKeys::showTutorial));
    // Only the key's presence is checked, not its value.
    ASSERT_TRUE(defaults().object(QuorvelStorageKeys::allowBugCrashSimulator));

    // The annotate title is not given, so it keeps its default, and the details title changes.
    sdk->changeSDKScreenTitle(std::nullopt, "Details");
    EXPECT_EQ(quorvel::QuorvelSDK::annotateScreenTitle(), "Annotate your bug");
    EXPECT_EQ(quorvel::QuorvelSDK::detailsScreenTitle(), "Details");
    // Passing no titles keeps the details title set before.
    sdk->changeSDKScreenTitle(std::nullopt, std::nullopt);
    EXPECT_EQ(quorvel::QuorvelSDK::detailsScreenTitle(), "Details");

    sdk->setQuorvelSDKEndPointURL("https://reports.example/api/v1.2/webservice.php", "KEY", std::nullopt);
    EXPECT_TRUE(quorvel::QuorvelSDK::sslPublicKeys().empty());
    EXPECT_TRUE(quorvel::QuorvelSDK::isCustomEndPoint());
}

// With no application record stored, adding an event prints one error line and sends no request.
TEST_F(QuorvelSDKStartTests, AnEventWithoutARecordSendsNothingAndSaysSo) {
    platform::OutputCapture capture;
    sdk->addEventKey("level", "3");
    settle();
    EXPECT_EQ(capture.standardOutput(), "QUORVEL-API-ERROR: NO QUORVEL SESSION ACTIVE\n");
    EXPECT_EQ(peer->requestCount(), 0u);
}

}  // namespace
