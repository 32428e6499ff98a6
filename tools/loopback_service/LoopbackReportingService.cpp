/*
 * Answers requests with the reporting web service's protocol when no scripted reply is queued.
 * handle() checks the path, the method, the API key and the form body in that order, then
 * dispatches on the "method" field. The operations share one mutex over the accepted app keys, the
 * open sessions and the session and issue counters. An operation's own failures answer 200 with
 * "success": false.
 */
#include "tools/loopback_service/LoopbackReportingService.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace lumaro::testing {

namespace {

using Json = nlohmann::json;

// Example: reply(200, true, "Session ended") gives {"msg":"Session ended","success":true}, because
// nlohmann::json sorts object keys by default.
LoopbackReply reply(int status, bool success, const std::string& message, const Json* data = nullptr) {
    Json body = { { "success", success }, { "msg", message } };
    if (data != nullptr) {
        body["response_data"] = *data;
    }
    // Texts from the request may be any bytes: invalid UTF-8 is replaced rather than refused.
    return LoopbackReply::json(status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

LoopbackReply failure(int status, const std::string& message) {
    return reply(status, false, message);
}

}  // namespace

LoopbackReportingService::LoopbackReportingService(std::string apiKey, std::string applicationId)
    : m_apiKey(std::move(apiKey)), m_applicationId(std::move(applicationId)) {}

void LoopbackReportingService::setAcceptedAppKeys(std::set<std::string> keys) {
    std::lock_guard lock(m_mutex);
    m_acceptedAppKeys = std::move(keys);
}

LoopbackReply LoopbackReportingService::handle(const LoopbackRequest& request) {
    if (request.path != kEndpointPath) {
        return failure(404, "Not found");
    }
    if (request.method != "POST") {
        LoopbackReply refused = failure(405, "Only POST is accepted");
        refused.headers.emplace_back("Allow", "POST");
        return refused;
    }
    // A missing header gives an empty optional, which never equals the key, so it also answers
    // 401.
    if (request.header("API-KEY") != m_apiKey) {
        return failure(401, "Invalid API key");
    }
    if (!request.parts) {
        return failure(400, request.multipartError.empty()
                                ? "Expected a multipart/form-data body"
                                : "Malformed multipart body: " + request.multipartError);
    }
    // Field names must be unique, because field() reads only the first section of a name.
    std::set<std::string> names;
    for (const auto& part : *request.parts) {
        if (!names.insert(part.name).second) {
            return failure(400, "The field \"" + part.name + "\" appears twice");
        }
    }
    const auto method = request.field("method");
    if (!method) {
        return failure(400, "Missing method");
    }
    if (*method == "matchKeys") {
        return matchKeys(request);
    }
    if (*method == "startSession") {
        return startSession(request);
    }
    if (*method == "endSession") {
        return endSession(request);
    }
    if (*method == "event") {
        return event(request);
    }
    if (*method == "addIssue") {
        return addIssue(request);
    }
    return failure(400, "Unknown method: " + *method);
}

bool LoopbackReportingService::knowsApplication(const LoopbackRequest& request) const {
    // A request without the applicationsid field never matches.
    return request.field("applicationsid") == m_applicationId;
}

LoopbackReply LoopbackReportingService::matchKeys(const LoopbackRequest& request) {
    // A missing appkey field counts as empty, and an empty key is refused even when no accepted
    // keys are set.
    const auto key = request.field("appkey").value_or("");
    bool accepted = false;
    {
        std::lock_guard lock(m_mutex);
        accepted = m_acceptedAppKeys.empty() ? !key.empty() : m_acceptedAppKeys.count(key) > 0;
    }
    if (!accepted) {
        return failure(200, "Invalid app key");
    }
    const Json record = { { "application_id", m_applicationId }, { "quorvel_type", "1" } };
    return reply(200, true, "Keys matched", &record);
}

LoopbackReply LoopbackReportingService::startSession(const LoopbackRequest& request) {
    if (!knowsApplication(request)) {
        return failure(200, "Unknown application");
    }
    char identifier[32];
    {
        std::lock_guard lock(m_mutex);
        // Identifiers run "session-1", "session-2" and so on; the counter and the open set change
        // together under the lock.
        std::snprintf(identifier, sizeof identifier, "session-%lu", m_nextSession++);
        m_openSessions.insert(identifier);
    }
    const Json data = { { "session_id", identifier } };
    return reply(200, true, "Session started", &data);
}

LoopbackReply LoopbackReportingService::endSession(const LoopbackRequest& request) {
    const auto session = request.field("sessionid").value_or("");
    std::lock_guard lock(m_mutex);
    // Each identifier ends only once. A second endSession for it, or one for an identifier never
    // started, answers "Unknown session".
    if (m_openSessions.erase(session) == 0) {
        return failure(200, "Unknown session");
    }
    return reply(200, true, "Session ended");
}

LoopbackReply LoopbackReportingService::event(const LoopbackRequest& request) {
    if (!knowsApplication(request)) {
        return failure(200, "Unknown application");
    }
    // A missing name field counts as empty.
    if (request.field("name").value_or("").empty()) {
        return failure(200, "Missing event name");
    }
    return reply(200, true, "Event added");
}

LoopbackReply LoopbackReportingService::addIssue(const LoopbackRequest& request) {
    if (!knowsApplication(request)) {
        return failure(200, "Unknown application");
    }
    unsigned long issue = 0;
    {
        std::lock_guard lock(m_mutex);
        // Issue numbers start at 1 and are sent as strings, e.g. "1".
        issue = m_nextIssue++;
    }
    const Json data = { { "issue_id", std::to_string(issue) } };
    return reply(200, true, "Issue added successfully", &data);
}

}  // namespace lumaro::testing
