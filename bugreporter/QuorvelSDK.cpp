/*
 * Holds the facade's shared instance and the process-wide configuration, and turns the host's
 * option calls into writes to the user-defaults store or to that configuration. The Boolean
 * options go through the storage service's store. The theme colour, error text, endpoint values
 * and titles live in one State, which is built on first use from defaultConfiguration and guarded
 * by its own mutex; every static getter and setter holds that mutex for the whole read or write.
 * The shared instance sits in a separate slot with a separate mutex, so swapping it never waits on
 * configuration access. The endpoint and header-key defaults are resolved each time
 * defaultConfiguration runs: when State is first built, and again on each reset.
 */
#include "bugreporter/QuorvelSDK.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/device/MotionManager.h"
#include "platform/foundation/Bundle.h"

namespace quorvel {

namespace {

// Built-in defaults, used when neither the environment nor the Info.plist names others.
constexpr const char* kBuiltInEndPointURL = "https://report.quorvel.example/api/v1.2/webservice.php";
constexpr const char* kBuiltInHeaderKey = "QvK7r2Lm9Xa4Tp";

// The environment names are checked before the Info.plist keys below.
constexpr const char* kEndPointEnvironment = "QUORVEL_ENDPOINT_URL";
constexpr const char* kHeaderKeyEnvironment = "QUORVEL_API_KEY";
constexpr const char* kEndPointInfoKey = "QuorvelEndPointURL";
constexpr const char* kHeaderKeyInfoKey = "QuorvelAPIKey";

// A setting: the environment variable, else the main bundle's Info.plist entry (a non-empty text),
// else the built-in value.
std::string setting(const char* environment, const char* infoKey, const char* builtIn) {
    // An empty variable counts as unset: with QUORVEL_ENDPOINT_URL set to an empty value, the
    // lookup still falls through to the Info.plist.
    if (const char* value = std::getenv(environment); value && *value) {  // NOLINT(concurrency-mt-unsafe)
        return value;
    }
    // Each of these cases falls through to the built-in value: no main bundle, no entry, an entry
    // that is not text, or an empty text.
    if (auto bundle = platform::Bundle::main()) {
        if (auto value = bundle->objectForInfoDictionaryKey(infoKey)) {
            if (const auto* text = value->string(); text && !text->empty()) {
                return *text;
            }
        }
    }
    return builtIn;
}

// One mutex covers all eight values, so configurationSnapshot copies a consistent set rather than
// a mix of old and new values.
struct State {
    std::mutex mutex;
    // This initializer runs defaultConfiguration, and so reads the environment and the bundle, on
    // the first call to state().
    QuorvelSDK::Configuration configuration { QuorvelSDK::defaultConfiguration() };
};

// Created on first use, once per process.
State& state() {
    // A function-local static is initialised once, and the language makes that initialisation
    // thread-safe, so concurrent first calls all get the same State.
    static State shared;
    return shared;
}

// The slot stays empty until sharedInstance fills it or setSharedInstance writes into it.
std::shared_ptr<QuorvelSDK>& sharedSlot() {
    static std::shared_ptr<QuorvelSDK> instance;
    return instance;
}

std::mutex& sharedSlotMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

QuorvelSDK::QuorvelSDK()
    : m_storage(QuorvelStorageService::sharedInstance()),
      m_motionManager(platform::MotionManager::create()) {}

std::shared_ptr<QuorvelSDK> QuorvelSDK::create() {
    // This uses new rather than make_shared because the constructor is private. The facade must be
    // owned by a shared_ptr, because the start and session code call shared_from_this.
    return std::shared_ptr<QuorvelSDK>(new QuorvelSDK());
}

std::shared_ptr<QuorvelSDK> QuorvelSDK::sharedInstance() {
    std::lock_guard lock(sharedSlotMutex());
    auto& instance = sharedSlot();
    // After setSharedInstance(nullptr) the slot is empty, so the next call here creates a fresh
    // facade.
    if (!instance) {
        instance = create();
    }
    return instance;
}

void QuorvelSDK::setSharedInstance(std::shared_ptr<QuorvelSDK> instance) {
    std::lock_guard lock(sharedSlotMutex());
    // This only drops the slot's reference to the previous instance; any other shared_ptr to it
    // keeps that instance alive.
    sharedSlot() = std::move(instance);
}

void QuorvelSDK::makeLogEnabled(bool enabled) {
    // Option writes go to the persistent store and never take the configuration mutex.
    m_storage->storage()->setBool(QuorvelStorageKeys::logEnabled, enabled);
}

void QuorvelSDK::showTutorialScreenFirstTime(bool show) {
    m_storage->storage()->setBool(QuorvelStorageKeys::showTutorial, show);
}

void QuorvelSDK::allowBugCrashFromSimulator(bool allow) {
    m_storage->storage()->setBool(QuorvelStorageKeys::allowBugCrashSimulator, allow);
}

void QuorvelSDK::allowToReportBugByScreenCapture(bool allow) {
    m_storage->storage()->setBool(QuorvelStorageKeys::screenCapture, allow);
}

void QuorvelSDK::allowToReportBugByShakingMobile(bool allow) {
    m_storage->storage()->setBool(QuorvelStorageKeys::shakeDeviceCaptureScreen, allow);
}

void QuorvelSDK::addEventKey(const std::string& key, const std::string& eventValue) {
    QuorvelAPIServices::sharedInstance()->sendEvent(key, eventValue);
}

void QuorvelSDK::setQuorvelSDKLanguage(QuorvelLanguage language) {
    // The flag is raised before the language is stored, so the next settleLanguage keeps this
    // choice instead of the device language. The flag stays raised even when the store write
    // fails, which is only logged.
    QuorvelLanguageServices::sharedInstance()->setSetLanguage(true);
    if (auto error =
            UserDefaultsCodable::setCodable(*m_storage->storage(), language, QuorvelStorageKeys::language)) {
        QuorvelUtils::sharedInstance()->printLog(error->localizedDescription());
    }
}

void QuorvelSDK::setQuorvelThemeColor(platform::Color color) {
    setThemeColor(color);
}

void QuorvelSDK::setQuorvelSDKEndPointURL(const std::string& url,
                                          const std::string& headerKey,
                                          const std::optional<std::vector<std::string>>& sslPublicKeys) {
    // A missing list becomes an empty one. In both cases setEndPoint marks the endpoint as the
    // host's own.
    setEndPoint(url, headerKey, sslPublicKeys.value_or(std::vector<std::string> {}));
}

void QuorvelSDK::changeSDKScreenTitle(const std::optional<std::string>& annotateTitle,
                                      const std::optional<std::string>& detailsTitle) {
    if (annotateTitle) {
        setAnnotateScreenTitle(*annotateTitle);
    }
    if (detailsTitle) {
        setDetailsScreenTitle(*detailsTitle);
    }
}

void QuorvelSDK::changeSDKErrorAlertMessage(const std::string& message) {
    setErrorAlertMessage(message);
}

QuorvelSDK::Configuration QuorvelSDK::defaultConfiguration() {
    Configuration configuration;
    // Each channel is a 0–255 value scaled to 0–1; for example, 29 / 255.0 ≈ 0.114. Alpha 1 makes
    // the colour opaque.
    configuration.themeColor = platform::Color::rgba(29 / 255.0, 211 / 255.0, 229 / 255.0, 1);
    configuration.endPointURL = setting(kEndPointEnvironment, kEndPointInfoKey, kBuiltInEndPointURL);
    configuration.headerKey = setting(kHeaderKeyEnvironment, kHeaderKeyInfoKey, kBuiltInHeaderKey);
    // This stays false even when the environment or the Info.plist supplied the endpoint; only
    // setEndPoint turns it on. errorAlertMessage is not set here, so it starts as an empty string.
    configuration.isCustomEndPoint = false;
    configuration.annotateScreenTitle = "Annotate your bug";
    configuration.detailsScreenTitle = "Add Details";
    return configuration;
}

// Returns a copy made while the lock is held, so the caller can read it afterwards without the
// lock.
QuorvelSDK::Configuration QuorvelSDK::configurationSnapshot() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration;
}

void QuorvelSDK::resetConfigurationForTesting() {
    // The defaults are built before the lock is taken, so the environment and bundle reads happen
    // outside the critical section.
    auto defaults = defaultConfiguration();
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration = std::move(defaults);
}

// Every getter returns a copy taken under the lock, so the value stays valid after the lock is
// released.
platform::Color QuorvelSDK::themeColor() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.themeColor;
}

void QuorvelSDK::setThemeColor(platform::Color color) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration.themeColor = color;
}

std::string QuorvelSDK::errorAlertMessage() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.errorAlertMessage;
}

void QuorvelSDK::setErrorAlertMessage(std::string message) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration.errorAlertMessage = std::move(message);
}

std::string QuorvelSDK::endPointURL() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.endPointURL;
}

std::string QuorvelSDK::headerKey() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.headerKey;
}

std::vector<std::string> QuorvelSDK::sslPublicKeys() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.sslPublicKeys;
}

bool QuorvelSDK::isCustomEndPoint() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.isCustomEndPoint;
}

// All four fields change under one lock, so no reader ever sees a new URL paired with the old
// header key.
void QuorvelSDK::setEndPoint(std::string url, std::string headerKey, std::vector<std::string> sslPublicKeys) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration.endPointURL = std::move(url);
    shared.configuration.headerKey = std::move(headerKey);
    shared.configuration.sslPublicKeys = std::move(sslPublicKeys);
    shared.configuration.isCustomEndPoint = true;
}

std::string QuorvelSDK::annotateScreenTitle() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.annotateScreenTitle;
}

void QuorvelSDK::setAnnotateScreenTitle(std::string title) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration.annotateScreenTitle = std::move(title);
}

std::string QuorvelSDK::detailsScreenTitle() {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.configuration.detailsScreenTitle;
}

void QuorvelSDK::setDetailsScreenTitle(std::string title) {
    auto& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.configuration.detailsScreenTitle = std::move(title);
}

}  // namespace quorvel
