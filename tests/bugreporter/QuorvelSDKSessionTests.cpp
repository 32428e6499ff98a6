// The road of usage sessions against the loopback service: the session the start queues, with and
// without location permission, and the life-cycle notifications that end and start sessions.
#include <gtest/gtest.h>

#include "bugreporter/QuorvelSDK.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/bugreporter/QuorvelSDKTestSupport.h"

namespace {

using platform::LocationAuthorizationStatus;

class QuorvelSDKSessionTests : public quorvel_test::QuorvelSDKFixture {
protected:
    // Changes only the location part of the current device profile, with location services always
    // on, so the authorization status, the fix and the geocoder's error are what varies.
    void setLocation(LocationAuthorizationStatus status,
                     std::optional<platform::DeviceProfile::Coordinate> coordinate,
                     std::optional<std::string> geocodeError = std::nullopt) {
        auto profile = platform::DeviceProfile::current();
        profile.location.authorization = status;
        profile.location.servicesEnabled = true;
        profile.location.coordinate = coordinate;
        profile.location.geocodeError = std::move(geocodeError);
        platform::DeviceProfile::setCurrent(profile);
    }
    // Starts the framework and lets the key match complete.
    void start() {
        sdk->initiateWithKey("access-key");
        settle();
    }
};

TEST_F(QuorvelSDKSessionTests, WithoutPermissionTheSessionStartsAtOnceWithoutAPlace) {
    // Each of the three statuses that are not a grant must send the session on the next main-queue
    // turn, with empty place fields and coordinates "0.0", even though a fix is set.
    for (auto status : { LocationAuthorizationStatus::NotDetermined, LocationAuthorizationStatus::Denied,
                         LocationAuthorizationStatus::Restricted }) {
        setLocation(status, platform::DeviceProfile::Coordinate { 48.8566, 2.3522 });
        const auto before = count("startSession");
        start();
        settle();  // the next turn of the main queue, no time passing
        // Exactly one startSession per start; before is read inside the loop, so each status is
        // counted separately.
        ASSERT_EQ(count("startSession"), before + 1);
        const auto request = last("startSession");
        EXPECT_EQ(request.field("city"), "");
        EXPECT_EQ(request.field("state"), "");
        EXPECT_EQ(request.field("country"), "");
        EXPECT_EQ(request.field("latitude"), "0.0");
        EXPECT_EQ(request.field("longitude"), "0.0");
    }
}

TEST_F(QuorvelSDKSessionTests, WithPermissionTheSessionStartsAboutOneSecondLaterWithTheGazetteersPlace) {
    struct Case {
        const char* name;
        std::optional<platform::DeviceProfile::Coordinate> fix;
        std::optional<std::string> geocodeError;
        const char* city;
        const char* country;
        const char* latitude;
        const char* log;
    };
    // With permission, the place comes from the geocoder. Without a fix, 0/0 is asked and no place
    // is found. When the geocoder cannot be reached, its error is printed and the place stays
    // empty while the latitude is kept.
    const Case cases[] = {
        { "a fix in a city", platform::DeviceProfile::Coordinate { 48.8566, 2.3522 }, std::nullopt, "Paris",
          "France", "48.8566", "" },
        { "no fix: the geocoder is asked about 0/0, the open sea", std::nullopt, std::nullopt, "", "", "0.0",
          "No place is known near this position.\n" },
        { "the geocoder cannot be reached", platform::DeviceProfile::Coordinate { 48.8566, 2.3522 },
          "The geocoder could not be reached.", "", "", "48.8566", "The geocoder could not be reached.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLocation(LocationAuthorizationStatus::AuthorizedWhenInUse, c.fix, c.geocodeError);
        const auto before = count("startSession");
        start();
        settle();
        // Nothing is sent while virtual time stands still; advancing the main run loop by one
        // second releases the delayed start.
        EXPECT_EQ(count("startSession"), before) << "no session before the second has passed";
        // Output is captured only around the advance, so the compared line is the one printed by
        // the delayed start; an empty expected log compares a zero-length prefix and always
        // matches.
        platform::OutputCapture capture;
        platform::RunLoop::main().advance(1.0);
        // The wait runs after the advance returns, so the request may arrive some time after the
        // virtual second has passed.
        ASSERT_TRUE(quorvel_test::waitUntil([&] { return count("startSession") == before + 1; }));
        EXPECT_EQ(capture.standardOutput().substr(0, std::string(c.log).size()), c.log);
        const auto request = last("startSession");
        EXPECT_EQ(request.field("city"), c.city);
        EXPECT_EQ(request.field("country"), c.country);
        EXPECT_EQ(request.field("latitude"), c.latitude);
        settle();
    }
}

TEST_F(QuorvelSDKSessionTests, BackgroundAndForegroundEndOneSessionAndStartOne) {
    auto& application = platform::Application::shared();
    // Becoming active before the start sends nothing, as the last test also shows, so the start
    // alone gives the first session.
    application.becomeActive();
    start();
    settle();
    ASSERT_EQ(count("startSession"), 1u);

    // Resigning and entering the background end the session once; returning to the foreground and
    // becoming active start one more session without ending another.
    application.resignActive();
    application.enterBackground();
    settle();
    EXPECT_EQ(count("endSession"), 1u);
    application.enterForeground();
    application.becomeActive();
    settle();
    EXPECT_EQ(count("endSession"), 1u);
    EXPECT_EQ(count("startSession"), 2u);

    // Termination ends the second session, bringing endSession to two.
    application.terminate();
    settle();
    EXPECT_EQ(count("endSession"), 2u);
}

TEST_F(QuorvelSDKSessionTests, TheHandlersDoNothingBeforeTheStartOrWithoutARecord) {
    auto& application = platform::Application::shared();
    // A record from an earlier launch, but no start in this process: nobody observes.
    sdk->storage()->storeApplicationRecord({ { "application_id", "101" } });
    application.becomeActive();
    application.resignActive();
    settle();
    // No request of any method, not only session requests, may reach the service.
    EXPECT_EQ(peer->requestCount(), 0u);

    start();
    settle();
    const auto afterStart = peer->requestCount();
    // After a start, removing the stored valid-key flag silences the handlers again: the request
    // count stays where the start left it.
    defaults().removeObject(quorvel::QuorvelStorageKeys::validAppKey);
    application.becomeActive();
    application.resignActive();
    settle();
    EXPECT_EQ(peer->requestCount(), afterStart);
}

}  // namespace
