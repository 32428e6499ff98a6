#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bugreporter/service/QuorvelApplicationRecord.h"
#include "bugreporter/service/QuorvelCrashReport.h"
#include "bugreporter/service/QuorvelLanguage.h"
#include "bugreporter/service/QuorvelLocationDetails.h"
#include "bugreporter/service/QuorvelReplyResult.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/graphics/Color.h"

namespace platform {
class Exception;
class Image;
class LocationManager;
class MotionManager;
class Notification;
}  // namespace platform

namespace quorvel {

// The framework's facade and only public entry point. The host reaches it through its one shared
// instance, starts the framework with the application's access key and sets the framework's
// options; nothing comes back and nothing is thrown across this interface.
//
// The Boolean options live in the standard user-defaults store (through the storage service) and
// survive launches. The process-wide configuration values (the theme colour, the error text shown
// after a failed upload, the reporting service's endpoint with its header key, public keys and
// custom-endpoint flag, and the two screen titles) start from their defaults in every process and
// are never stored.
//
// The start (initiateWithKey) runs in two phases: the call itself turns the trigger switches on,
// sends the key match and settles the interface language, then returns; only when the service
// accepts the key are the application record stored, a usage session started and the features
// switched on (life-cycle observers, report kinds, the first-run tutorial, the screenshot trigger,
// the uncaught-exception hook, the upload of a pending crash report).
//
// Threads: the host calls the instance operations on the main thread; the key-match reply, the
// life-cycle handlers, the location lookup and the presentations run there too. The exception hook
// runs on whichever thread the exception went uncaught, and touches only the user-defaults store and
// the device queries.
//
// The endpoint and the header key are settings: their defaults come from the environment
// (QUORVEL_ENDPOINT_URL, QUORVEL_API_KEY), else from the main bundle's Info.plist ("QuorvelEndPointURL",
// "QuorvelAPIKey"), else from the built-in values. The header key is a secret: nothing here logs it.
//
// Safe from any thread: every read and write takes one lock. Readers that need several values
// together (the HTTP client, per request) take a snapshot.
class QuorvelSDK : public std::enable_shared_from_this<QuorvelSDK> {
public:
    // The shared instance: created on first access, kept for the life of the process; a host may
    // replace it (the observers stay registered on the instance that was started).
    static std::shared_ptr<QuorvelSDK> sharedInstance();
    static void setSharedInstance(std::shared_ptr<QuorvelSDK> instance);
    // A new facade holding the shared storage service and a new motion manager.
    static std::shared_ptr<QuorvelSDK> create();

    // The store behind every key the facade reads and writes.
    const std::shared_ptr<QuorvelStorageService>& storage() const { return m_storage; }
    void setStorage(std::shared_ptr<QuorvelStorageService> storage) { m_storage = std::move(storage); }
    // Created and kept; nothing reads motion from it.
    const std::shared_ptr<platform::MotionManager>& motionManager() const { return m_motionManager; }
    void setMotionManager(std::shared_ptr<platform::MotionManager> manager) {
        m_motionManager = std::move(manager);
    }

    // Public operations (all answer nothing).

    // Runs the start sequence with the application's access key; the key is sent in the key match and
    // not kept. Returns at once; the rest happens when the reply arrives on the main thread.
    void initiateWithKey(const std::string& key);
    // Log lines are printed only while this is on.
    void makeLogEnabled(bool enabled);
    // Whether the first-run tutorial is offered when the start completes.
    void showTutorialScreenFirstTime(bool show);
    // Stored and never read.
    void allowBugCrashFromSimulator(bool allow);
    // A custom event, sent only while an application record is stored.
    void addEventKey(const std::string& key, const std::string& eventValue);
    // The host's interface language: kept for this process's start and stored.
    void setQuorvelSDKLanguage(QuorvelLanguage language);
    // A snapshot and the annotate screen at once, whatever the switches, record and report kinds say.
    void triggerBugReporting();
    void setQuorvelThemeColor(platform::Color color);
    // The host's own endpoint: no list of public keys stores an empty one.
    void setQuorvelSDKEndPointURL(const std::string& url,
                                  const std::string& headerKey,
                                  const std::optional<std::vector<std::string>>& sslPublicKeys);
    // Each title that is given replaces its value; a missing one leaves it.
    void changeSDKScreenTitle(const std::optional<std::string>& annotateTitle,
                              const std::optional<std::string>& detailsTitle);
    void changeSDKErrorAlertMessage(const std::string& message);
    // The trigger switches (the start turns both on again).
    void allowToReportBugByScreenCapture(bool allow);
    void allowToReportBugByShakingMobile(bool allow);

    // Targets of the notifications the start registers; not meant for the host.
    void screenshotTaken();
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationWillTerminate();
    // Stores a crash report when the notification carries an exception; ignores anything else.
    void uncaughtExceptionHandler(const platform::Notification& notification);

    // The name of the notification that uncaughtExceptionHandler answers.
    static constexpr const char* uncaughtExceptionNotification = "NSSetUncaughtExceptionHandler";

    // The start sequence's steps.

    // The key match's outcome, on the main thread (the reply's value, or the error): every reply
    // shape logs its line; an accepted key stores the record, queues a session start and completes
    // the start; a refused key or a malformed reply removes the stored record.
    void handleKeyMatchReply(const std::optional<QuorvelReplyResult>& reply,
                             const std::optional<platform::Error>& error);
    void completeStart(const QuorvelApplicationRecord& record);
    void addLifecycleObservers();
    void showTutorialIfNeeded();
    // The start's step that takes up a screen recording that was started from the annotate screen and
    // is still running (the recording flag is on and the screen is captured): 2.5 s later the stop
    // window comes back with its actions, and the finished recording's video opens the details screen.
    // The start clears the recording flag after it.
    void resumeRecordingFromPreviousLaunch();

    // Usage sessions and location.
    using LocationCompletion = std::function<void(std::optional<QuorvelLocationDetails>)>;
    // Queues fetchLocationDetails on the main queue.
    void getLocationDetails(LocationCompletion completion);
    // None without permission or with location services off; else the place about one second after
    // updates started.
    void fetchLocationDetails(LocationCompletion completion);
    static bool isLocationAuthorized(const platform::LocationManager& manager);
    void reverseGeocode(const std::shared_ptr<platform::LocationManager>& manager,
                        LocationCompletion completion);
    void startSessionWithLocation(const std::optional<QuorvelLocationDetails>& details);
    void endCurrentSession();

    // Snapshot and presentation of the annotate screen.
    std::shared_ptr<platform::Image> captureScreen();
    void presentAnnotateScreen(const std::shared_ptr<platform::Image>& screenshot);

    // Crash capture: the report for `exception` from what `storage` holds now (the application record,
    // the last view controller) and the device's values at this moment.
    static QuorvelCrashReport crashReport(const QuorvelStorageService& storage,
                                          const platform::Exception& exception);
    // The report's description: the class name of the last view controller, the exception's name,
    // reason and call-stack symbols.
    static std::string crashDescription(const std::string& lastViewController,
                                        const platform::Exception& exception);
    // Builds the report, stores it under the crash key in place of an earlier one, and writes the
    // store to disk at once, so that the report survives the end of the process.
    static void storeCrashReport(QuorvelStorageService& storage, const platform::Exception& exception);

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

    QuorvelSDK(const QuorvelSDK&) = delete;
    QuorvelSDK& operator=(const QuorvelSDK&) = delete;

private:
    QuorvelSDK();

    void settleLanguage();
    void uploadPendingCrashReport();

    std::shared_ptr<QuorvelStorageService> m_storage;
    std::shared_ptr<platform::MotionManager> m_motionManager;
};

// The uncaught-exception hook the completed start installs: builds the crash report on the crashing
// thread and stores it through the shared storage service.
void quorvelExceptionHook(const platform::Exception& exception);

}  // namespace quorvel
