#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bugreporter/service/QuorvelCrashReport.h"
#include "bugreporter/service/QuorvelForm.h"
#include "bugreporter/service/QuorvelLocationDetails.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "bugreporter/service/QuorvelPartRecord.h"
#include "bugreporter/service/QuorvelReplyResult.h"
#include "bugreporter/service/QuorvelStorageService.h"

namespace quorvel {

// The reporting service's operations: key match, session start and end, events, the crash-report
// upload and the user's report. Each builds its form, turns it into part records and sends them
// through the HTTP client as a multipart POST to the endpoint; the replies are handled on the main
// thread, where every log line, store change and callback of this class happens.
//
// Log lines go through QuorvelUtils::printLog (only while logging is switched on).
class QuorvelAPIServices : public std::enable_shared_from_this<QuorvelAPIServices> {
public:
    // The key match's outcome: the reply's value on success, the error on failure.
    struct MatchKeysResult {
        std::optional<QuorvelReplyResult> success;
        std::optional<platform::Error> failure;
    };
    using MatchKeysCompletion = std::function<void(MatchKeysResult)>;

    // Where a user whose report the service could not answer is sent for help: the project's
    // support address, named in the message a failed report shows.
    static constexpr std::string_view kSupportEmail = "support@lumaro.app";
    // The message a user report gets when the service's reply is not a JSON object.
    static std::string unreadableReplyMessage();

    // Created on first use and kept for the life of the process.
    static std::shared_ptr<QuorvelAPIServices> sharedInstance();

    const std::shared_ptr<QuorvelNetworkManager>& networkManager() const { return m_networkManager; }
    const std::shared_ptr<QuorvelStorageService>& storage() const { return m_storage; }

    // "matchKeys": the completion hears the error, or else the reply's value; a reply with neither
    // calls nothing.
    void matchKeys(const std::string& appKey, MatchKeysCompletion completion);
    // "startSession", while the session kind is enabled; a successful reply stores its session
    // identifier (the empty text when it has none).
    void startSession(const QuorvelLocationDetails& location);
    // "endSession", while the session kind is enabled; a successful reply removes the stored session
    // identifier (whichever it is by then).
    void endSession();
    // "event", when an application record exists; logs otherwise.
    void sendEvent(const std::string& name, const std::string& value);
    // The reply handler of the crash-report upload (formDataParts of the stored report, sent by the
    // start sequence): a successful reply removes the stored report.
    void callCrashAPI(const QuorvelReplyResult& result, const std::optional<platform::Error>& error);
    // A user's report (the form of the details screen): calls onSuccess or onError exactly once.
    void addIssue(QuorvelForm parameters,
                  std::function<void(const std::string&)> onError,
                  std::function<void()> onSuccess);

    // The forms, as the operations fill them.
    static QuorvelForm matchKeysForm(const std::string& appKey);
    QuorvelForm startSessionForm(const QuorvelLocationDetails& location) const;
    QuorvelForm endSessionForm() const;
    QuorvelForm eventForm(const std::string& name, const std::string& value) const;

    // One "text/plain" part per field: a text as it is, a JSON value (the record's "application_id")
    // by the rule of applicationIdText, anything else as the empty text.
    static QuorvelPartList formDataParts(const QuorvelForm& form);
    static QuorvelPartList formDataParts(const QuorvelCrashReport& report);
    // The parts of a user's report: bytes and images become file parts ("video/quicktime" and
    // "video_<seconds>.mov" when the form's "isVideo" is "1", else "image/jpeg" and
    // "image_<seconds>.jpg"), everything else text parts as formDataParts. Bytes move from the form
    // into their part (a video is not copied).
    static QuorvelPartList issueFormDataParts(QuorvelForm form);
    // Bytes as they are, an image as JPEG at quality 0.8; none otherwise or when encoding fails.
    static std::optional<platform::Data> partData(const QuorvelFormValue& value);
    static std::optional<platform::Data> partData(QuorvelFormValue&& value);

    QuorvelAPIServices(const QuorvelAPIServices&) = delete;
    QuorvelAPIServices& operator=(const QuorvelAPIServices&) = delete;

private:
    enum class Operation { startSession, endSession, event, crashReport, userReport };

    QuorvelAPIServices();

    // The record's "application_id" by the one rule of every request (applicationIdText); the empty
    // text when it is no identifier or there is none.
    std::string applicationIdText() const;
    void send(QuorvelPartList parts, QuorvelNetworkManager::Completion completion);
    // The common reply handling; answers the message a user report passes to onError, if any.
    // `onSuccess` is the operation's success action.
    std::optional<std::string> handleReply(
        Operation operation,
        const QuorvelReplyResult& result,
        const std::optional<platform::Error>& error,
        const std::function<void(const platform::Json::Value&)>& onSuccess);

    const std::shared_ptr<QuorvelNetworkManager> m_networkManager;
    const std::shared_ptr<QuorvelStorageService> m_storage;
};

}  // namespace quorvel
