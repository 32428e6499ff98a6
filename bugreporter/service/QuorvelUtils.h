#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertAction.h"

namespace platform {
class Reachability;
class ViewController;
class Window;
}  // namespace platform

namespace quorvel {

// The framework's small shared services: the tests of the enabled report kinds, the log printer, the
// view controller the framework presents on, the key window, the null-text test, and the device and
// network values that every report carries. Every answer is computed afresh at each call.
//
// The report-kind tests, the log printer and the device values may run on any thread (a crash report
// is built on the crashing thread); the window and view-controller lookups on the main thread only.
class QuorvelUtils {
public:
    // Created on first use and kept for the life of the process.
    static std::shared_ptr<QuorvelUtils> sharedInstance();

    const std::shared_ptr<QuorvelStorageService>& storage() const { return m_storage; }

    // Report kinds: the digits stored under QuorvelStorageKeys::typeMultiple. "1" enables every kind,
    // "2" reports by shake and screenshot, "3" usage sessions, "4" crash-report upload. The tests are
    // containment of one character, not a parse: any order, separators or repeats are accepted.
    bool isBugReportTypeEnabled() const { return isTypeEnabled('2'); }
    bool isCrashReportTypeEnabled() const { return isTypeEnabled('4'); }
    bool isSessionTypeEnabled() const { return isTypeEnabled('3'); }
    bool isTypeEnabled(char digit) const;

    // Writes `message` and one line feed to standard output while QuorvelStorageKeys::logEnabled is
    // true; nothing otherwise. Callers compose the whole line.
    void printLog(std::string_view message) const;

    // The root view controller of the application's first window; none without windows.
    std::shared_ptr<platform::ViewController> rootViewController() const;

    // "Wi-fi", the radio technology name on a cellular connection, or the empty text when offline or
    // when no reachability monitor can be made. Waits while a new monitor reads the state on its own
    // queue; nothing of the monitor outlives the call.
    std::string internetType() const;
    // The same with a given monitor (null: none could be made).
    static std::string internetType(const std::shared_ptr<platform::Reachability>& monitor);
    // The name of the first cellular service's radio technology ("4G (LTE)", ...); the 5G names only
    // on OS version 14.1 or later; "UNKNOWN" for anything else or when no service lists one.
    std::string radioTechnologyName() const;

    // The key window of the first foreground-active window scene; none when no scene is active or the
    // scene has no key window.
    std::shared_ptr<platform::Window> keyWindow() const;

    // Shows a one-button alert on `presenter`: the title (none stays none, an empty title stays empty),
    // the message, and one cancel-style action titled with the localized "Okay", which dismisses the
    // alert and then calls `handler` with the action. Callable from any thread: the call queues the
    // work on the main queue, holding the arguments until it runs, and returns at once.
    using AlertHandler = std::function<void(platform::AlertAction& action)>;
    void showAlert(std::string message,
                   std::optional<std::string> title,
                   std::shared_ptr<platform::ViewController> presenter,
                   AlertHandler handler = {}) const;

    // True for no text, the empty text and exactly "NULL", "(null)", "<null>", "NaN" or "n".
    bool isNullString(const std::optional<std::string>& text) const;

    // Device values, as reports carry them.
    // The user-visible device name.
    std::string deviceName() const;
    // The device name, " -- ", and the device name again.
    std::string deviceModelText() const;
    // The OS version ("17.0").
    std::string osVersion() const;
    // "CFBundleShortVersionString" of the main bundle's information dictionary when it is a text,
    // else the empty text.
    std::string applicationVersion() const;
    static std::string applicationVersion(const platform::Bundle& bundle);
    // Resident memory in whole megabytes ("152.0"); "0.0" when it cannot be read.
    std::string memory() const;
    static std::string memoryText(std::optional<std::uint64_t> residentBytes);
    // The battery level times 100 ("37.0"; "-100.0" when the level is unknown). Switches battery
    // monitoring on; it stays on.
    std::string batteryLevel() const;
    static std::string batteryLevelText(float level);
    // The carrier name of the cellular service listed under "serviceSubscriberCellularProvider";
    // the empty text when there is none or it has no name.
    std::string carrierName() const;

    QuorvelUtils(const QuorvelUtils&) = delete;
    QuorvelUtils& operator=(const QuorvelUtils&) = delete;

private:
    QuorvelUtils();

    const std::shared_ptr<QuorvelStorageService> m_storage;
};

}  // namespace quorvel
