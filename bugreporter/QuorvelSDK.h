#pragma once

#include <string>
#include <vector>

#include "platform/graphics/Color.h"

namespace quorvel {

// The framework's facade. So far it holds only the process-wide configuration values: the theme
// colour, the error text shown after a failed upload, the reporting service's endpoint with its
// header key, public keys and custom-endpoint flag, and the two screen titles. They start from their
// defaults in every process and are never stored.
//
// The endpoint and the header key are settings: their defaults come from the environment
// (QUORVEL_ENDPOINT_URL, QUORVEL_API_KEY), else from the main bundle's Info.plist ("QuorvelEndPointURL",
// "QuorvelAPIKey"), else from the built-in values. The header key is a secret: nothing here logs it.
//
// Safe from any thread: every read and write takes one lock. Readers that need several values
// together (the HTTP client, per request) take a snapshot.
class QuorvelSDK {
public:
    // All eight values at one moment.
    struct Configuration {
        platform::Color themeColor;
        std::string errorAlertMessage;
        std::string endPointURL;
        std::string headerKey;
        std::vector<std::string> sslPublicKeys;
        bool isCustomEndPoint { false };
        std::string annotateScreenTitle;
        std::string detailsScreenTitle;
    };

    static Configuration configurationSnapshot();

    static platform::Color themeColor();
    static void setThemeColor(platform::Color color);

    static std::string errorAlertMessage();
    static void setErrorAlertMessage(std::string message);

    static std::string endPointURL();
    static std::string headerKey();
    static std::vector<std::string> sslPublicKeys();
    static bool isCustomEndPoint();
    // Replaces the endpoint, its header key and its public keys together, and marks the endpoint as
    // the host's own (nothing marks it back).
    static void setEndPoint(std::string url, std::string headerKey, std::vector<std::string> sslPublicKeys);

    static std::string annotateScreenTitle();
    static void setAnnotateScreenTitle(std::string title);
    static std::string detailsScreenTitle();
    static void setDetailsScreenTitle(std::string title);

    // The values every process starts with.
    static Configuration defaultConfiguration();
    // Puts every value back to its default (tests that run in one process).
    static void resetConfigurationForTesting();
};

}  // namespace quorvel
