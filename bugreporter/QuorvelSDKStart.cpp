// The facade's start sequence: initiateWithKey, the key-match reply and the completion of the start.

#include <variant>

#include "bugreporter/QuorvelCustomExtenstion.h"
#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelTutorialViewController.h"
#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelParameterEncoding.h"
#include "bugreporter/service/QuorvelReplyFields.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorvel {

namespace {

// These are the fixed log lines for the three ways a key-match reply can fail to carry usable
// data.
constexpr const char* kNotJsonLine = "QUORVEL-API-ERROR: Something wrong in callMatchAppKeyAPI JSON";
constexpr const char* kSuccessPrefix = "QUORVEL-API-SUCCESS: ";
constexpr const char* kNoAppDataLine = "QUORVEL-API-ERROR: API success but app data doesn't come.";

void printLog(std::string_view line) {
    QuorvelUtils::sharedInstance()->printLog(line);
}

}  // namespace

void QuorvelSDK::initiateWithKey(const std::string& key) {
    platform::assertMainThread();
    // shared_from_this needs the facade to be owned by a shared_ptr, which both create and
    // sharedInstance guarantee.
    auto self = shared_from_this();
    // Every start registers again: a second start in one process observes twice.
    platform::NotificationCenter::defaultCenter().addObserver(
        self, uncaughtExceptionNotification, nullptr,
        [](QuorvelSDK& sdk, const platform::Notification& notification) {
            sdk.uncaughtExceptionHandler(notification);
        });

    // This must run before the recording flag is cleared below, because it reads that flag to
    // decide whether a recording is still running.
    resumeRecordingFromPreviousLaunch();

    auto& defaults = *m_storage->storage();
    defaults.setBool(QuorvelStorageKeys::screenRecordingOn, false);
    // Both trigger switches are forced on here, overriding any false value the host set before
    // this start.
    defaults.setBool(QuorvelStorageKeys::screenCapture, true);
    defaults.setBool(QuorvelStorageKeys::shakeDeviceCaptureScreen, true);

    // The completion keeps the facade alive until the reply.
    QuorvelAPIServices::sharedInstance()->matchKeys(
        key, [self](const QuorvelAPIServices::MatchKeysResult& outcome) {
            self->handleKeyMatchReply(outcome.success, outcome.failure);
        });

    // The language is settled immediately after the key match is sent, without waiting for the
    // reply.
    settleLanguage();
}

void QuorvelSDK::resumeRecordingFromPreviousLaunch() {
    const bool recordingOn = m_storage->storage()->boolForKey(QuorvelStorageKeys::screenRecordingOn);
    // Both conditions are required: the stored flag alone is not enough if the screen is no longer
    // being captured.
    if (!recordingOn || !platform::Screen::main().isCaptured()) {
        return;
    }
    // A recording started from the annotate screen outlived the previous launch: its video goes to the
    // details screen (from any thread: the presenter moves to the main queue).
    QuorvelCustomExtenstion::VideoCompletion present = [](const platform::URL& video) {
        QuorvelReportTriggers::presentRecordedVideo(video);
    };
    const auto recording = QuorvelCustomExtenstion::sharedInstance();
    // The same presenter is given to the recording extension now and to restoreRecordingControls
    // when the one-shot timer fires after fetchDelay.
    recording->setStopRecordingCompletion(present);
    platform::Timer::scheduledTimer(
        QuorvelCustomExtenstion::fetchDelay, false,
        [recording, present](platform::Timer&) { recording->restoreRecordingControls(present); });
}

void QuorvelSDK::settleLanguage() {
    auto& defaults = *m_storage->storage();
    const auto languageServices = QuorvelLanguageServices::sharedInstance();
    auto stored = UserDefaultsCodable::codable<QuorvelLanguage>(defaults, QuorvelStorageKeys::language);
    // Trace of the cases: if nothing is stored, the device language is used. If the host never
    // called setQuorvelSDKLanguage in this process, the flag is down and the device language
    // replaces even a stored choice. If the flag is up, the stored language is kept.
    QuorvelLanguage language = stored ? stored.value() : languageServices->deviceLanguage();
    if (!languageServices->setLanguage()) {
        language = languageServices->deviceLanguage();
        languageServices->setSetLanguage(true);
    }
    // The chosen language is written back every time, so the store always holds the language this
    // start used.
    if (auto error = UserDefaultsCodable::setCodable(defaults, language, QuorvelStorageKeys::language)) {
        printLog(error->localizedDescription());
    }
}

void QuorvelSDK::handleKeyMatchReply(const std::optional<QuorvelReplyResult>& result,
                                     const std::optional<platform::Error>& error) {
    platform::assertMainThread();
    auto& defaults = *m_storage->storage();
    // A transport error is only logged; a validAppKey stored by an earlier launch is kept.
    if (error) {
        printLog(error->localizedDescription);
        return;
    }
    // A missing result, a non-JSON alternative of the variant and a JSON value that is not an
    // object are all treated as a malformed reply.
    const platform::Json::Value* reply = result ? std::get_if<platform::Json::Value>(&*result) : nullptr;
    if (!reply || !reply->is_object()) {
        printLog(kNotJsonLine);
        defaults.removeObject(QuorvelStorageKeys::validAppKey);
        return;
    }
    printLog(kSuccessPrefix + messageOf(*reply));
    if (!isSuccess(*reply)) {
        defaults.removeObject(QuorvelStorageKeys::validAppKey);
        return;
    }
    const auto data = reply->find("response_data");
    if (data == reply->end() || !data->is_object()) {
        printLog(kNoAppDataLine);
        defaults.removeObject(QuorvelStorageKeys::validAppKey);
        return;
    }
    const auto record = data->get<QuorvelApplicationRecord>();
    m_storage->storeApplicationRecord(record);
    // The session start is queued on the main queue, so it runs after completeStart has returned.
    getLocationDetails([self = shared_from_this()](const std::optional<QuorvelLocationDetails>& details) {
        self->startSessionWithLocation(details);
    });
    completeStart(record);
}

void QuorvelSDK::completeStart(const QuorvelApplicationRecord& record) {
    platform::assertMainThread();
    auto& defaults = *m_storage->storage();
    addLifecycleObservers();

    // The value 1 is written first and replaced only when quorvel_type is a text. For example, "3"
    // stores 3, while a numeric quorvel_type leaves 1.
    defaults.setString(QuorvelStorageKeys::typeMultiple, "1");
    if (!record.empty()) {
        const auto type = record.find("quorvel_type");
        if (type != record.end() && type->second.is_string()) {
            defaults.setString(QuorvelStorageKeys::typeMultiple, type->second.get<std::string>());
        }
    }

    showTutorialIfNeeded();

    const auto utils = QuorvelUtils::sharedInstance();
    // The screenshot observer is added only when the capture switch is still on (the host may turn
    // it off after initiateWithKey), a record is stored and the bug report type is enabled.
    if (defaults.boolForKey(QuorvelStorageKeys::screenCapture) && m_storage->applicationRecord() &&
        utils->isBugReportTypeEnabled()) {
        platform::NotificationCenter::defaultCenter().addObserver(
            shared_from_this(), platform::Application::userDidTakeScreenshotNotification, nullptr,
            [](QuorvelSDK& sdk, const platform::Notification&) { sdk.screenshotTaken(); });
    }

    // The hook is set after the observers and the tutorial; an exception that goes uncaught before
    // this point does not reach it.
    platform::setUncaughtExceptionHandler(&quorvelExceptionHook);

    uploadPendingCrashReport();
}

void QuorvelSDK::addLifecycleObservers() {
    using App = platform::Application;
    using Handler = void (QuorvelSDK::*)();
    // The table lets one loop register all five notifications, including the two whose handlers
    // are empty.
    const std::pair<const char*, Handler> observers[] = {
        { App::didBecomeActiveNotification, &QuorvelSDK::applicationDidBecomeActive },
        { App::willResignActiveNotification, &QuorvelSDK::applicationWillResignActive },
        { App::didEnterBackgroundNotification, &QuorvelSDK::applicationDidEnterBackground },
        { App::willEnterForegroundNotification, &QuorvelSDK::applicationWillEnterForeground },
        { App::willTerminateNotification, &QuorvelSDK::applicationWillTerminate },
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto& observer : observers) {
        const Handler handler = observer.second;
        center.addObserver(shared_from_this(), observer.first, nullptr,
                           [handler](QuorvelSDK& sdk, const platform::Notification&) { (sdk.*handler)(); });
    }
}

void QuorvelSDK::showTutorialIfNeeded() {
    auto& defaults = *m_storage->storage();
    // The tutorial is shown only when the option is on and the appInstall flag is not yet set.
    if (!defaults.boolForKey(QuorvelStorageKeys::showTutorial) ||
        defaults.boolForKey(QuorvelStorageKeys::appInstall)) {
        return;
    }
    auto tutorial = QuorvelTutorialViewController::create();
    // Setting the background loads the view, which marks the tutorial as seen even when nothing
    // below can present it.
    tutorial->view()->setBackgroundColor(platform::Color::whiteColor());
    tutorial->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
    tutorial->setDefinesPresentationContext(true);
    tutorial->setProvidesPresentationContextTransitionStyle(true);
    if (auto root = QuorvelUtils::sharedInstance()->rootViewController()) {
        root->present(tutorial, true);
    }
}

void QuorvelSDK::uploadPendingCrashReport() {
    auto report = m_storage->pendingCrashReport();
    if (!report || !QuorvelUtils::sharedInstance()->isCrashReportTypeEnabled()) {
        return;
    }
    const auto services = QuorvelAPIServices::sharedInstance();
    // The reply and the error are handed to callCrashAPI; the integer argument is not used.
    services->networkManager()->request(
        "", QuorvelAPIServices::formDataParts(*report), QuorvelParameterEncoding::multipartFormData,
        [services](const QuorvelReplyResult& result, const std::optional<platform::Error>& error, int) {
            services->callCrashAPI(result, error);
        });
}

}  // namespace quorvel
