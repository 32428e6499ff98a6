#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/net/AuthChallengeDisposition.h"
#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/Error.h"
#include "platform/net/URLCredential.h"

namespace platform {

class URLSession;

// What a session tells its delegate. Every call runs on the session's delegate queue.
class URLSessionDelegate {
public:
    using ChallengeCompletion = std::function<void(AuthChallengeDisposition, std::shared_ptr<URLCredential>)>;

    virtual ~URLSessionDelegate() = default;

    // A server-trust challenge of a new TLS connection. The connection waits, before any byte of the
    // request is sent, until `completion` is called (once; from any thread, now or later) or the
    // task's time-out passes. A completion dropped without being called cancels the challenge.
    // By default: the platform's own evaluation.
    virtual void didReceiveChallenge(
        const std::shared_ptr<URLSession>& session,
        const AuthenticationChallenge& challenge,
        ChallengeCompletion completion) {  // NOLINT(performance-unnecessary-value-param)
        (void)session;
        (void)challenge;
        completion(AuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }

    // The session was invalidated (its last call to this delegate; the session then lets it go).
    virtual void didBecomeInvalid(const std::shared_ptr<URLSession>& session,
                                  const std::optional<Error>& error) {
        (void)session;
        (void)error;
    }
};

}  // namespace platform
