// The facade's crash capture: the report an uncaught exception leaves for the next start.

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/UncaughtException.h"

namespace quorvel {

namespace {

// A text as a debug listing shows it: in double quotes, with quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    // For example, a"b becomes "a\"b" with the surrounding quotes added; every other character,
    // newlines included, passes through unchanged.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

// Worked example: view controller Home, name X, reason r and symbols s1, s2 give Home, a newline,
// (NSExceptionName(_rawValue: X)) r, a space, a newline, then ["s1", "s2"]) with each symbol
// quoted and the symbols joined by a comma and a space.
std::string QuorvelSDK::crashDescription(const std::string& lastViewController,
                                         const platform::Exception& exception) {
    std::string text = lastViewController;
    text += "\n(";
    text += "NSExceptionName(_rawValue: " + exception.name() + ")";
    text += ") ";
    text += exception.reason();
    text += " \n";
    text += "[";
    const auto& symbols = exception.callStackSymbols();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += quoted(symbols[i]);
    }
    text += "]";
    text += ")";
    return text;
}

QuorvelCrashReport QuorvelSDK::crashReport(const QuorvelStorageService& storage,
                                           const platform::Exception& exception) {
    const auto& defaults = *storage.storage();
    const auto lastViewController = defaults.stringForKey(QuorvelStorageKeys::lastOpenedViewController);
    // With no stored last view controller, the description is left empty instead of being built
    // without it.
    const std::string description =
        lastViewController ? crashDescription(*lastViewController, exception) : std::string();
    const auto record = storage.applicationRecord();
    const auto utils = QuorvelUtils::sharedInstance();
    const std::string appVersion = utils->applicationVersion();

    QuorvelCrashReport report;
    // The applicationsid key is left out of the report entirely when crashReportApplicationId
    // yields nothing.
    if (auto applicationId = crashReportApplicationId(record)) {
        report["applicationsid"] = *applicationId;
    }
    // The image and email keys are always present in the report, as empty texts.
    report["image"] = std::string();
    report["description"] = description;
    report["email"] = std::string();
    report["devicetypes"] = std::string("ios");
    report["devicemodel"] = utils->deviceModelText();
    report["osversion"] = utils->osVersion();
    report["memory"] = utils->memory();
    report["batteryLevel"] = utils->batteryLevel();
    report["bugtypes"] = std::string("crashed");
    report["internettype"] = utils->internetType();
    report["method"] = std::string("addIssue");
    report["appversion"] = appVersion;
    return report;
}

void QuorvelSDK::storeCrashReport(QuorvelStorageService& storage, const platform::Exception& exception) {
    auto& defaults = *storage.storage();
    // The report is built before anything is written, and it replaces whatever is already stored
    // under the crash key.
    defaults.set(QuorvelStorageKeys::crashFlag, platform::PlistValue(crashReport(storage, exception)));
    // The process ends right after the hook: the report must be on disk before then.
    defaults.synchronize();
}

void QuorvelSDK::uncaughtExceptionHandler(const platform::Notification& notification) {
    if (const auto* exception = notification.object<platform::Exception>()) {
        storeCrashReport(*m_storage, *exception);
    }
}

void quorvelExceptionHook(const platform::Exception& exception) {
    // The hook is a plain function with no facade to reach, so it goes through the shared storage
    // service directly.
    QuorvelSDK::storeCrashReport(*QuorvelStorageService::sharedInstance(), exception);
}

}  // namespace quorvel
