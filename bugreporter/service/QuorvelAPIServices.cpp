/*
 * Builds the multipart requests for the reporting service's operations, sends them through the
 * shared network manager and interprets the replies. Each operation assembles a QuorvelForm and
 * turns its fields into part records: text parts, or file parts for an issue's image or video. It
 * posts them with send and funnels the reply through handleReply. handleReply's success callback
 * updates shared storage: the session identifier after a session starts or ends, and the crash
 * flag after a crash report.
 */
#include "bugreporter/service/QuorvelAPIServices.h"

#include <cmath>
#include <utility>

#include "bugreporter/service/QuorvelReplyFields.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/DeviceProfile.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DoubleDescription.h"

namespace quorvel {

namespace {

// Log prefixes: errors from handleReply, and success lines from crash and issue replies.
constexpr const char* kErrorPrefix = "QUORVEL-API-ERROR : ";
constexpr const char* kSuccessPrefix = "QUORVEL-API-SUCCESS : ";
// JPEG quality used when an image value is encoded for upload.
constexpr double kJpegQuality = 0.8;

void printLog(std::string_view line) {
    QuorvelUtils::sharedInstance()->printLog(line);
}

// The text a text part carries for a value: a text as it is; a JSON value (the record's
// "application_id" in a report) by the one rule for application identifiers; anything else empty.
std::string partText(const QuorvelFormValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* json = std::get_if<platform::Json::Value>(&value)) {
        // When no identifier can be read, the part carries empty text.
        return applicationIdText(*json).value_or("");
    }
    return {};
}

QuorvelPartRecord textPart(const std::string& name, std::string text) {
    return QuorvelPartRecord { name, std::string("text/plain"), std::nullopt, std::move(text) };
}

const char* fixedLine(int operation) {
    static constexpr const char* kLines[] = {
        "QUORVEL-API-ERROR : Something wrong in startSession JSON",
        "QUORVEL-API-ERROR : Something wrong in endSession  JSON",
        "QUORVEL-API-ERROR : Something wrong in event JSON",
        "QUORVEL-API-ERROR : Something wrong in callCrashAPI JSON",
        "QUORVEL-API-ERROR : Something wrong in addissue JSON",
    };
    // The operation's integer value indexes the five fixed lines, so only values 0 to 4 have a
    // line.
    return kLines[operation];
}

}  // namespace

std::string QuorvelAPIServices::unreadableReplyMessage() {
    return "Something wrong on API response, please contact to " + std::string(kSupportEmail);
}

QuorvelAPIServices::QuorvelAPIServices()
    : m_networkManager(QuorvelNetworkManager::sharedInstance()),
      m_storage(QuorvelStorageService::sharedInstance()) {}

std::shared_ptr<QuorvelAPIServices> QuorvelAPIServices::sharedInstance() {
    // Built on first use and kept for the process; the language guarantees this initialisation
    // runs once.
    static const std::shared_ptr<QuorvelAPIServices> shared(new QuorvelAPIServices());
    return shared;
}

// Forms --------------------------------------------------------------------------------------

std::string QuorvelAPIServices::applicationIdText() const {
    // Empty when storage holds no application record or no identifier can be read from it.
    return quorvel::applicationIdText(m_storage->applicationRecord()).value_or("");
}

QuorvelForm QuorvelAPIServices::matchKeysForm(const std::string& appKey) {
    QuorvelForm form;
    form.set("appkey", appKey);
    form.set("method", std::string("matchKeys"));
    auto bundle = platform::Bundle::main();
    // Empty when there is no main bundle or it has no identifier.
    form.set("bundleid", bundle ? bundle->bundleIdentifier().value_or("") : std::string());
    return form;
}

QuorvelForm QuorvelAPIServices::startSessionForm(const QuorvelLocationDetails& location) const {
    const auto utils = QuorvelUtils::sharedInstance();
    const auto device = platform::DeviceProfile::current();
    std::string language;
    if (!device.preferredLanguages.empty()) {
        const std::string& first = device.preferredLanguages.front();
        // Keeps the part before the first hyphen: "en-US" gives "en", while "fr" has no hyphen and
        // stays "fr". Empty when the device lists no languages.
        language = first.substr(0, first.find('-'));
    }
    QuorvelForm form;
    form.set("applicationsid", applicationIdText());
    const auto vendorIdentifier = platform::VendorIdentifier::current();
    form.set("uuid", vendorIdentifier ? vendorIdentifier->uuidString() : std::string());
    form.set("os", std::string("ios"));
    form.set("language", language);
    form.set("appversion", utils->applicationVersion());
    form.set("phonename", utils->deviceName());
    form.set("devicemodel", utils->deviceName());
    form.set("phonecarrier", utils->carrierName());
    form.set("method", std::string("startSession"));
    form.set("systemversion", utils->osVersion());
    form.set("country", location.country.value_or(""));
    form.set("city", location.city.value_or(""));
    form.set("state", location.state.value_or(""));
    // Missing coordinates are sent as 0, formatted by describeDouble.
    form.set("latitude", platform::describeDouble(location.lat.value_or(0)));
    form.set("longitude", platform::describeDouble(location.long_.value_or(0)));
    return form;
}

QuorvelForm QuorvelAPIServices::endSessionForm() const {
    QuorvelForm form;
    // Sends an empty identifier when no session is stored.
    form.set("sessionid", m_storage->storage()->stringForKey(QuorvelStorageKeys::sessionId).value_or(""));
    form.set("method", std::string("endSession"));
    return form;
}

QuorvelForm QuorvelAPIServices::eventForm(const std::string& name, const std::string& value) const {
    QuorvelForm form;
    form.set("applicationsid", applicationIdText());
    form.set("name", name);
    form.set("value", value);
    form.set("method", std::string("event"));
    return form;
}

// Parts --------------------------------------------------------------------------------------

QuorvelPartList QuorvelAPIServices::formDataParts(const QuorvelForm& form) {
    // One text part per field, in the form's order. Data and image fields become empty text here,
    // since partText handles only text and JSON.
    QuorvelPartList parts;
    parts.reserve(form.size());
    for (const auto& [name, value] : form.fields()) {
        parts.push_back(textPart(name, partText(value)));
    }
    return parts;
}

QuorvelPartList QuorvelAPIServices::formDataParts(const QuorvelCrashReport& report) {
    QuorvelPartList parts;
    parts.reserve(report.size());
    for (const auto& [name, value] : report) {
        // A value that is not a string becomes an empty part.
        const auto* text = value.string();
        parts.push_back(textPart(name, text ? *text : std::string()));
    }
    return parts;
}

std::optional<platform::Data> QuorvelAPIServices::partData(QuorvelFormValue&& value) {
    // Moves the bytes out of the variant instead of copying them; every other alternative goes to
    // the const overload.
    if (auto* bytes = std::get_if<platform::Data>(&value)) {
        return std::move(*bytes);
    }
    return partData(static_cast<const QuorvelFormValue&>(value));
}

std::optional<platform::Data> QuorvelAPIServices::partData(const QuorvelFormValue& value) {
    if (const auto* bytes = std::get_if<platform::Data>(&value)) {
        return *bytes;
    }
    // An image is re-encoded as JPEG at quality 0.8 on each call.
    if (const auto* image = std::get_if<std::shared_ptr<platform::Image>>(&value)) {
        if (*image) {
            return (*image)->jpegData(kJpegQuality);
        }
    }
    // Gives none for a null image or for any alternative other than bytes and image.
    return std::nullopt;
}

QuorvelPartList QuorvelAPIServices::issueFormDataParts(QuorvelForm form) {
    // Only an isVideo text field equal to "1" makes every file part of this issue a video; any
    // other value, or no such field, treats them as images.
    const auto* isVideo = form.text("isVideo");
    const bool video = isVideo && *isVideo == "1";
    QuorvelPartList parts;
    parts.reserve(form.size());
    // The form is taken by value, so moving bytes out of its fields affects only this copy.
    for (auto& [name, value] : form.fields()) {
        const bool file = std::holds_alternative<platform::Data>(value) ||
                          std::holds_alternative<std::shared_ptr<platform::Image>>(value);
        if (!file) {
            parts.push_back(textPart(name, partText(value)));
            continue;
        }
        // Names use whole seconds since 1970, read once per file part: at 1234.9 s an image part
        // is named image_1234.jpg and a video part video_1234.mov.
        const auto seconds = static_cast<long long>(std::trunc(platform::Date::now().secondsSince1970));
        QuorvelPartRecord part;
        part.name = name;
        part.contentType = video ? "video/quicktime" : "image/jpeg";
        part.filename = (video ? "video_" : "image_") + std::to_string(seconds) + (video ? ".mov" : ".jpg");
        // When the value yields no bytes, the part is still added, with its data left as
        // constructed.
        if (auto bytes = partData(std::move(value))) {
            part.data = std::move(*bytes);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// Sending and replies ------------------------------------------------------------------------

void QuorvelAPIServices::send(QuorvelPartList parts, QuorvelNetworkManager::Completion completion) {
    // Every operation posts to the same empty path with multipart encoding. The completion
    // receives the reply, an optional error and an integer.
    m_networkManager->request("", std::move(parts), QuorvelParameterEncoding::multipartFormData,
                              std::move(completion));
}

// Decides in this order. A transport error is logged and returned as its message. A JSON object
// that isSuccess accepts runs onSuccess synchronously and returns none. Any other object has its
// message logged and returned. A reply that is not a JSON object logs the operation's fixed line
// and returns the generic unreadable-reply message. Callers rely on onSuccess running before this
// returns.
std::optional<std::string> QuorvelAPIServices::handleReply(
    Operation operation,
    const QuorvelReplyResult& result,
    const std::optional<platform::Error>& error,
    const std::function<void(const platform::Json::Value&)>& onSuccess) {
    if (error) {
        printLog(kErrorPrefix + error->localizedDescription);
        return error->localizedDescription;
    }
    const auto* json = std::get_if<platform::Json::Value>(&result);
    if (json && json->is_object()) {
        if (isSuccess(*json)) {
            onSuccess(*json);
            return std::nullopt;
        }
        const std::string message = messageOf(*json);
        printLog(kErrorPrefix + message);
        return message;
    }
    printLog(fixedLine(static_cast<int>(operation)));
    return unreadableReplyMessage();
}

void QuorvelAPIServices::matchKeys(const std::string& appKey, MatchKeysCompletion completion) {
    // Bypasses handleReply: the caller gets the raw reply or the error and interprets it itself.
    send(formDataParts(matchKeysForm(appKey)),
         [completion = std::move(completion)](QuorvelReplyResult result, std::optional<platform::Error> error,
                                              int) {
             if (error) {
                 if (completion) {
                     completion(MatchKeysResult { std::nullopt, std::move(error) });
                 }
                 return;
             }
             // An empty reply with no error calls nothing, so the completion may never run; an
             // empty completion is skipped as well.
             if (!std::holds_alternative<std::monostate>(result) && completion) {
                 completion(MatchKeysResult { std::move(result), std::nullopt });
             }
         });
}

void QuorvelAPIServices::startSession(const QuorvelLocationDetails& location) {
    // Does nothing unless the session type is enabled; endSession applies the same check.
    if (!QuorvelUtils::sharedInstance()->isSessionTypeEnabled()) {
        return;
    }
    // Strong on purpose: the shared services live for the process.
    send(formDataParts(startSessionForm(location)),
         [self = shared_from_this()](const QuorvelReplyResult& result,
                                     const std::optional<platform::Error>& error, int) {
             self->handleReply(
                 Operation::startSession, result, error, [&self](const platform::Json::Value& reply) {
                     std::string identifier;
                     const auto data = reply.find("response_data");
                     if (data != reply.end() && data->is_object()) {
                         const auto session = data->find("session_id");
                         if (session != data->end() && session->is_string()) {
                             identifier = session->get<std::string>();
                         }
                     }
                     // A reply without a string session_id inside a response_data object still
                     // overwrites the stored identifier, with empty text.
                     self->m_storage->storage()->setString(QuorvelStorageKeys::sessionId, identifier);
                 });
         });
}

void QuorvelAPIServices::endSession() {
    if (!QuorvelUtils::sharedInstance()->isSessionTypeEnabled()) {
        return;
    }
    send(formDataParts(endSessionForm()),
         [self = shared_from_this()](const QuorvelReplyResult& result,
                                     const std::optional<platform::Error>& error, int) {
             self->handleReply(Operation::endSession, result, error, [&self](const platform::Json::Value&) {
                 // The stored identifier is removed only on success; after a failed end it stays
                 // and goes into the next form.
                 self->m_storage->storage()->removeObject(QuorvelStorageKeys::sessionId);
             });
         });
}

void QuorvelAPIServices::sendEvent(const std::string& name, const std::string& value) {
    // Requires only an application record, not a stored session identifier.
    if (!m_storage->applicationRecord()) {
        printLog("QUORVEL-API-ERROR: NO QUORVEL SESSION ACTIVE");
        return;
    }
    send(formDataParts(eventForm(name, value)),
         [self = shared_from_this()](const QuorvelReplyResult& result,
                                     const std::optional<platform::Error>& error, int) {
             self->handleReply(Operation::event, result, error, [](const platform::Json::Value&) {
                 printLog("QUORVEL-API-SUCCESS : Event added.");
             });
         });
}

// Takes a reply already received elsewhere and interprets it synchronously on the calling thread.
void QuorvelAPIServices::callCrashAPI(const QuorvelReplyResult& result,
                                      const std::optional<platform::Error>& error) {
    handleReply(Operation::crashReport, result, error, [this](const platform::Json::Value& reply) {
        printLog(kSuccessPrefix + messageOf(reply));
        // The crash flag is cleared only on success, so a failed report leaves it set.
        m_storage->storage()->removeObject(QuorvelStorageKeys::crashFlag);
    });
}

void QuorvelAPIServices::addIssue(QuorvelForm parameters,
                                  std::function<void(const std::string&)> onError,
                                  std::function<void()> onSuccess) {
    send(issueFormDataParts(std::move(parameters)),
         [self = shared_from_this(), onError = std::move(onError), onSuccess = std::move(onSuccess)](
             const QuorvelReplyResult& result, const std::optional<platform::Error>& error, int) {
             // Set by the success callback, which handleReply runs synchronously. Afterwards
             // exactly one of onSuccess or onError is called, when it is present.
             bool succeeded = false;
             auto message = self->handleReply(Operation::userReport, result, error,
                                              [&succeeded](const platform::Json::Value& reply) {
                                                  printLog(kSuccessPrefix + messageOf(reply));
                                                  succeeded = true;
                                              });
             if (succeeded) {
                 if (onSuccess) {
                     onSuccess();
                 }
             } else if (onError) {
                 // Receives the transport error's text, the server's message or the generic
                 // unreadable-reply text.
                 onError(message.value_or(""));
             }
         });
}

}  // namespace quorvel
