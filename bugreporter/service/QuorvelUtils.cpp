/*
 * Gathers device and app facts for reports (connection kind, radio technology, memory, battery,
 * carrier, versions), gates log output and report kinds on stored settings, and looks up windows
 * and shows alerts on the main thread. Settings are read through the shared storage service held
 * from construction, and device facts come from a fresh DeviceProfile snapshot at each call.
 * Static builders (internetType with a monitor, memoryText, batteryLevelText, applicationVersion
 * with a bundle) do the formatting for given inputs, and the instance methods feed them live
 * values.
 */
#include "bugreporter/service/QuorvelUtils.h"

#include <array>
#include <utility>

#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/device/DeviceProfile.h"
#include "platform/device/PowerSupply.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DoubleDescription.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowScene.h"

namespace quorvel {

namespace {

struct RadioTechnology {
    std::string_view constant;  // as the telephony service spells its technology
    std::string_view name;
    bool fifthGeneration { false };
};

// In the order in which the technology is compared.
constexpr std::array<RadioTechnology, 13> kRadioTechnologies = { {
    { "CTRadioAccessTechnologyGPRS", "2G (GPRS)" },
    { "CTRadioAccessTechnologyEdge", "2G (Edge)" },
    { "CTRadioAccessTechnologyCDMA1x", "2G (CDMA1x)" },
    { "CTRadioAccessTechnologyWCDMA", "3G (WCDMA)" },
    { "CTRadioAccessTechnologyHSUPA", "3G (HSUPA)" },
    { "CTRadioAccessTechnologyHSDPA", "3G (HSDPA)" },
    { "CTRadioAccessTechnologyCDMAEVDORev0", "3G (CDMAEVDORev0)" },
    { "CTRadioAccessTechnologyCDMAEVDORevA", "3G (CDMAEVDORevA)" },
    { "CTRadioAccessTechnologyCDMAEVDORevB", "3G (CDMAEVDORevB)" },
    { "CTRadioAccessTechnologyeHRPD", "3G (HRPD)" },
    { "CTRadioAccessTechnologyLTE", "4G (LTE)" },
    { "CTRadioAccessTechnologyNRNSA", "5G (NRNSA)", true },
    { "CTRadioAccessTechnologyNR", "5G (NR)", true },
} };

constexpr std::string_view kUnknownTechnology { "UNKNOWN" };
constexpr std::string_view kWiFi { "Wi-fi" };
constexpr std::string_view kCarrierServiceKey { "serviceSubscriberCellularProvider" };

constexpr std::array<std::string_view, 5> kNullTexts = { "NULL", "(null)", "<null>", "NaN", "n" };

}  // namespace

std::shared_ptr<QuorvelUtils> QuorvelUtils::sharedInstance() {
    // Made once on first call, safely across threads, and kept for the life of the process.
    static const std::shared_ptr<QuorvelUtils> instance(new QuorvelUtils);
    return instance;
}

QuorvelUtils::QuorvelUtils() : m_storage(QuorvelStorageService::sharedInstance()) {}

bool QuorvelUtils::isTypeEnabled(char digit) const {
    // A missing kinds string reads as empty, so no kind is enabled. A '1' anywhere enables every
    // kind: "13" enables every digit, while "23" enables only '2' and '3'.
    auto kinds = m_storage->storage()->stringForKey(QuorvelStorageKeys::typeMultiple).value_or("");
    return kinds.find('1') != std::string::npos || kinds.find(digit) != std::string::npos;
}

void QuorvelUtils::printLog(std::string_view message) const {
    // Output is dropped unless the log switch is stored as true, and each message is written with
    // one newline appended.
    if (!m_storage->storage()->boolForKey(QuorvelStorageKeys::logEnabled)) {
        return;
    }
    std::string line(message);
    line += '\n';
    platform::log::out(line);
}

std::shared_ptr<platform::ViewController> QuorvelUtils::rootViewController() const {
    // Must run on the main thread. The result is the root of the first window in the application's
    // list, or null when there are no windows.
    platform::assertMainThread();
    auto windows = platform::Application::shared().windows();
    if (windows.empty()) {
        return nullptr;
    }
    return windows.front()->rootViewController();
}

std::string QuorvelUtils::internetType() const {
    return internetType(platform::Reachability::create());
}

std::string QuorvelUtils::internetType(const std::shared_ptr<platform::Reachability>& monitor) {
    // A monitor that could not be made gives the empty text, the same as an unavailable
    // connection.
    if (!monitor) {
        return {};
    }
    switch (monitor->connection()) {
        case platform::Reachability::Connection::WiFi:
            return std::string(kWiFi);
        case platform::Reachability::Connection::Cellular:
            // Cellular asks the shared instance even when called through another one, and names
            // the technology of the first telephony service.
            return sharedInstance()->radioTechnologyName();
        case platform::Reachability::Connection::Unavailable:
            break;
    }
    return {};
}

std::string QuorvelUtils::radioTechnologyName() const {
    auto profile = platform::DeviceProfile::current();
    // The services in the order the telephony information lists them; the first one decides.
    if (profile.telephonyServices.empty()) {
        return std::string(kUnknownTechnology);
    }
    const auto& technology = profile.telephonyServices.front().radioAccessTechnology;
    // The two 5G entries are matched only from OS 14.1 on. On 14.0, "CTRadioAccessTechnologyNR"
    // skips its entry and ends as "UNKNOWN".
    bool fifthGenerationKnown = profile.isOSVersionAtLeast(14, 1);
    // Exact text comparison in table order, so an unlisted or empty technology gives "UNKNOWN".
    for (const auto& entry : kRadioTechnologies) {
        if (entry.fifthGeneration && !fifthGenerationKnown) {
            continue;
        }
        if (technology == entry.constant) {
            return std::string(entry.name);
        }
    }
    return std::string(kUnknownTechnology);
}

std::shared_ptr<platform::Window> QuorvelUtils::keyWindow() const {
    platform::assertMainThread();
    for (const auto& scene : platform::Application::shared().connectedScenes()) {
        if (scene->activationState() != platform::SceneActivationState::foregroundActive) {
            continue;
        }
        // The first foreground-active scene decides, whether or not it has a key window.
        for (const auto& window : scene->windows()) {
            if (window->isKeyWindow()) {
                return window;
            }
        }
        return nullptr;
    }
    return nullptr;
}

bool QuorvelUtils::isNullString(const std::optional<std::string>& text) const {
    // An absent or empty text counts as null, and so does a whole, case-sensitive match with a
    // listed placeholder. "null" or " NULL" is therefore not null.
    if (!text || text->empty()) {
        return true;
    }
    for (auto null : kNullTexts) {
        if (*text == null) {
            return true;
        }
    }
    return false;
}

std::string QuorvelUtils::deviceName() const {
    return platform::DeviceProfile::current().deviceName;
}

std::string QuorvelUtils::deviceModelText() const {
    auto name = deviceName();
    return name + " -- " + name;
}

std::string QuorvelUtils::osVersion() const {
    return platform::DeviceProfile::current().systemVersion;
}

std::string QuorvelUtils::applicationVersion() const {
    auto bundle = platform::Bundle::main();
    // Without a main bundle the version is the empty text.
    return bundle ? applicationVersion(*bundle) : std::string();
}

std::string QuorvelUtils::applicationVersion(const platform::Bundle& bundle) {
    auto value = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A missing key or a value that is not text gives the empty text.
    if (!value || !value->string()) {
        return {};
    }
    return *value->string();
}

std::string QuorvelUtils::memory() const {
    return memoryText(platform::ProcessInfo::residentMemoryBytes());
}

std::string QuorvelUtils::memoryText(std::optional<std::uint64_t> residentBytes) {
    // Whole megabytes (the remainder dropped), then single precision, as the reports have it.
    std::uint64_t megabytes = residentBytes.value_or(0) / 1000000;
    // For example, 157,999,999 bytes gives 157 megabytes, written as a float. An unknown resident
    // size gives 0.
    return platform::describeFloat(static_cast<float>(megabytes));
}

std::string QuorvelUtils::batteryLevel() const {
    // Battery monitoring is switched on in the shared device profile the first time it is found
    // off, and this code never turns it off again.
    if (!platform::DeviceProfile::current().battery.monitoringEnabled) {
        platform::DeviceProfile::update(
            [](platform::DeviceProfile& profile) { profile.battery.monitoringEnabled = true; });
    }
    return batteryLevelText(platform::PowerSupply::batteryLevel());
}

std::string QuorvelUtils::batteryLevelText(float level) {
    // The product is taken in single precision and only then widened, so 0.15 gives
    // 15.000000953674316: the reports carry the text of that double.
    float percent = level * 100.0F;
    return platform::describeDouble(static_cast<double>(percent));
}

std::string QuorvelUtils::carrierName() const {
    auto profile = platform::DeviceProfile::current();
    for (const auto& service : profile.telephonyServices) {
        // Only the service under that fixed identifier counts. When it is found without a carrier
        // name, or is not found, the result is the empty text.
        if (service.identifier == kCarrierServiceKey) {
            return service.carrierName.value_or("");
        }
    }
    return {};
}

void QuorvelUtils::showAlert(std::string message,
                             std::optional<std::string> title,
                             std::shared_ptr<platform::ViewController> presenter,
                             AlertHandler handler) const {
    // The queued call keeps the presenter and the handler alive until it has run, so that an alert
    // asked for by a screen that closes meanwhile still shows.
    platform::DispatchQueue::main()->async([message = std::move(message), title = std::move(title),
                                            presenter = std::move(presenter), handler = std::move(handler)] {
        // Without a presenter no alert is made and the handler never runs.
        if (!presenter) {
            return;
        }
        auto alert = platform::AlertController::create(title, message, platform::AlertControllerStyle::alert);
        // The single action is a cancel-style button titled with the localized "Okay". When it is
        // tapped, it passes the action to the handler if one was given.
        alert->addAction(platform::AlertAction::create(
            QuorvelLanguageServices::sharedInstance()->localizedString("Okay"),
            platform::AlertActionStyle::cancel, [handler](platform::AlertAction& action) {
                if (handler) {
                    handler(action);
                }
            }));
        // Presented animated, with no completion.
        presenter->present(alert, true, nullptr);
    });
}

}  // namespace quorvel
