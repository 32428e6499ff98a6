#pragma once

namespace platform {

// How a session delegate answers an authentication challenge.
enum class AuthChallengeDisposition {
    // Use the credential given with the answer (for a server-trust challenge: a credential made from
    // the challenge's trust accepts the server; none means the platform's own evaluation).
    UseCredential,
    // Let the platform decide: for server trust, the chain is evaluated against the trust store and
    // the connection's host name.
    PerformDefaultHandling,
    // Cancel the challenge: the task ends with the "cancelled" error.
    CancelAuthenticationChallenge,
    // Reject this protection space. A server-trust challenge has no other space to try, so the
    // platform's own evaluation decides, as with default handling.
    RejectProtectionSpace,
};

}  // namespace platform
