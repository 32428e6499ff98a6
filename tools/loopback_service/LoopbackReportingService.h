#pragma once

#include <mutex>
#include <set>
#include <string>

#include "tools/loopback_service/LoopbackReply.h"
#include "tools/loopback_service/LoopbackRequest.h"

namespace lumaro::testing {

// The reporting web service's behaviour, for replies nobody scripted: POST multipart/form-data to
// "/api/v1.2/webservice.php" with the header "API-KEY", the operation named by the "method" field
// ("matchKeys", "startSession", "endSession", "event", "addIssue"). Replies are JSON objects
// {"success": ..., "msg": ..., "response_data": ...}.
//
// A missing or wrong API-KEY answers 401 {"success":false,"msg":"Invalid API key"}: the key guards
// the whole service, and 401 is what HTTP says for a request without valid credentials (clients show
// it as restricted access). Requests the service cannot read answer 400 with a message saying why;
// another path 404, another method 405. Safe from any thread.
class LoopbackReportingService {
public:
    static constexpr const char* kEndpointPath = "/api/v1.2/webservice.php";

    explicit LoopbackReportingService(std::string apiKey, std::string applicationId = "101");

    // Access keys matchKeys accepts; none set: any key that is not empty.
    void setAcceptedAppKeys(std::set<std::string> keys);
    const std::string& applicationId() const { return m_applicationId; }

    LoopbackReply handle(const LoopbackRequest& request);

private:
    LoopbackReply matchKeys(const LoopbackRequest& request);
    LoopbackReply startSession(const LoopbackRequest& request);
    LoopbackReply endSession(const LoopbackRequest& request);
    LoopbackReply event(const LoopbackRequest& request);
    LoopbackReply addIssue(const LoopbackRequest& request);
    bool knowsApplication(const LoopbackRequest& request) const;

    const std::string m_apiKey;
    const std::string m_applicationId;
    std::mutex m_mutex;
    std::set<std::string> m_acceptedAppKeys;
    std::set<std::string> m_openSessions;
    unsigned long m_nextSession { 1 };
    unsigned long m_nextIssue { 1 };
};

}  // namespace lumaro::testing
