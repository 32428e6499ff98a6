/*
 * Checks the SDK's process-wide configuration: the values a snapshot reports after a reset, the
 * environment variables that replace the built-in endpoint and key, setters that each replace one
 * value while setEndPoint also marks the endpoint custom, and snapshots that never mix one
 * endpoint with another endpoint's key while a second thread writes. The fixture clears both
 * variables and resets the configuration after every test, so one test's values never reach the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bugreporter/QuorvelSDK.h"
#include "platform/foundation/Log.h"

namespace {

using quorvel::QuorvelSDK;

class QuorvelSDKConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The variables are removed before the reset, so the restored configuration is built
        // without them.
        unsetenv("QUORVEL_ENDPOINT_URL");  // NOLINT(concurrency-mt-unsafe)
        unsetenv("QUORVEL_API_KEY");       // NOLINT(concurrency-mt-unsafe)
        QuorvelSDK::resetConfigurationForTesting();
    }
};

// Accepts ASCII letters and digits only, whatever the locale; an empty string passes.
bool isLettersAndDigits(const std::string& text) {
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

TEST_F(QuorvelSDKConfigurationTest, Defaults) {
    auto configuration = QuorvelSDK::configurationSnapshot();
    EXPECT_EQ(configuration.themeColor, platform::Color::rgba(29 / 255.0, 211 / 255.0, 229 / 255.0, 1));
    EXPECT_EQ(configuration.errorAlertMessage, "");
    EXPECT_EQ(configuration.endPointURL.rfind("https://", 0), 0U) << configuration.endPointURL;
    const std::string path = "/api/v1.2/webservice.php";
    ASSERT_GT(configuration.endPointURL.size(), path.size() + 8);
    EXPECT_EQ(configuration.endPointURL.substr(configuration.endPointURL.size() - path.size()), path);
    EXPECT_EQ(configuration.headerKey.size(), 14U);
    EXPECT_TRUE(isLettersAndDigits(configuration.headerKey));
    EXPECT_TRUE(configuration.sslPublicKeys.empty());
    EXPECT_FALSE(configuration.isCustomEndPoint);
    EXPECT_EQ(configuration.annotateScreenTitle, "Annotate your bug");
    EXPECT_EQ(configuration.detailsScreenTitle, "Add Details");
}

TEST_F(QuorvelSDKConfigurationTest, EnvironmentOverridesTheBuiltInEndpointAndKeyWithoutLogging) {
    setenv("QUORVEL_ENDPOINT_URL", "https://127.0.0.1:8443/api/v1.2/webservice.php", 1);  // NOLINT
    setenv("QUORVEL_API_KEY", "LoopbackKey001", 1);                                       // NOLINT
    // Captures standard output and log messages while defaults are read, so the test can show the
    // override prints nothing.
    platform::OutputCapture capture;
    auto defaults = QuorvelSDK::defaultConfiguration();
    EXPECT_EQ(defaults.endPointURL, "https://127.0.0.1:8443/api/v1.2/webservice.php");
    EXPECT_EQ(defaults.headerKey, "LoopbackKey001");
    EXPECT_FALSE(defaults.isCustomEndPoint);
    EXPECT_EQ(capture.standardOutput(), "");
    EXPECT_EQ(capture.logMessages(), "");

    // An empty variable is no setting.
    setenv("QUORVEL_API_KEY", "", 1);  // NOLINT
    // An empty key variable leaves the built-in key in place, which is never empty.
    EXPECT_NE(QuorvelSDK::defaultConfiguration().headerKey, "");
}

TEST_F(QuorvelSDKConfigurationTest, SettersReplaceValuesAndTheEndpointStaysCustom) {
    QuorvelSDK::setThemeColor(platform::Color::redColor());
    QuorvelSDK::setErrorAlertMessage("Upload failed");
    QuorvelSDK::setAnnotateScreenTitle("Draw");
    QuorvelSDK::setEndPoint("https://reports.example.org/api/v1.2/webservice.php", "OtherKey", {});
    auto configuration = QuorvelSDK::configurationSnapshot();
    EXPECT_EQ(configuration.themeColor, platform::Color::redColor());
    EXPECT_EQ(configuration.errorAlertMessage, "Upload failed");
    EXPECT_EQ(configuration.annotateScreenTitle, "Draw");
    EXPECT_EQ(configuration.detailsScreenTitle, "Add Details");
    EXPECT_EQ(configuration.endPointURL, "https://reports.example.org/api/v1.2/webservice.php");
    EXPECT_EQ(configuration.headerKey, "OtherKey");
    EXPECT_TRUE(configuration.sslPublicKeys.empty());
    EXPECT_TRUE(configuration.isCustomEndPoint);

    // The third argument stores the pins in order, and the endpoint stays custom.
    QuorvelSDK::setEndPoint("https://a.example.org/api/v1.2/webservice.php", "K", { "pin1", "pin2" });
    EXPECT_EQ(QuorvelSDK::sslPublicKeys(), (std::vector<std::string> { "pin1", "pin2" }));
    EXPECT_TRUE(QuorvelSDK::isCustomEndPoint());
}

TEST_F(QuorvelSDKConfigurationTest, SnapshotsAreConsistentWhileAnotherThreadWrites) {
    // Each endpoint travels with its own key: a snapshot never mixes two of them.
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i) {
            auto n = std::to_string(i % 2);
            QuorvelSDK::setEndPoint("https://host" + n + ".example.org/api/v1.2/webservice.php", "key" + n,
                                    {});
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto configuration = QuorvelSDK::configurationSnapshot();
        // Snapshots taken before the writer's first call still hold the default endpoint and are
        // skipped.
        if (configuration.isCustomEndPoint) {
            // Drops the "key" prefix, leaving the digit that must also appear in the host.
            auto n = configuration.headerKey.substr(3);
            EXPECT_EQ(configuration.endPointURL, "https://host" + n + ".example.org/api/v1.2/webservice.php");
        }
    }
    writer.join();
}

}  // namespace
