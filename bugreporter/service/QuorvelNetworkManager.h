#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelAPI.h"
#include "bugreporter/service/QuorvelParameterEncoding.h"
#include "bugreporter/service/QuorvelParameters.h"
#include "bugreporter/service/QuorvelReplyResult.h"
#include "bugreporter/service/QuorvelRequestType.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/net/URLSessionDelegate.h"

namespace quorvel {

// The framework's HTTP client: one URL session (made by the first request, reused by every later
// one) through which every request reaches the reporting service.
//
// Requests: request() builds a POST to QuorvelSDK's endpoint with the headers "Accept", "User-Agent",
// "API-KEY" and the body kind's Content-Type, a time-out of 60 seconds and no cache. The configuration
// values are read once per request, into one snapshot, so a setter running on another thread never
// changes a request half-way.
//
// Replies: the data task's completion runs on the client's operation queue (at most 15 at once),
// where the reply is reduced to a result, an error and the status code (handleTaskCompletion), which
// are then handed to the caller's completion on the main queue, exactly once per request, whatever
// happened (transport failure, refused server, bad reply).
//
// Server trust (didReceiveChallenge): the chain must pass the connection's own evaluation first.
// Then:
//  - With public keys configured (QuorvelSDK::sslPublicKeys not empty), the chain must also pass for
//    the configured endpoint's host (the built-in service host when the endpoint has none), and one
//    certificate of the chain that evaluation built must carry a pinned key. A pin is the base64
//    text (standard alphabet, with "=" padding, 44 characters) of the SHA-256 digest of the
//    certificate's DER-encoded SubjectPublicKeyInfo, the same value as
//      openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform der |
//        openssl dgst -sha256 -binary | base64
//    Pins are compared as exact texts (surrounding blanks ignored). Pinning the key of the service's
//    own certificate or of a certificate authority on its chain both work; a certificate that the
//    server sends but that is not on the verified path does not count.
//  - Otherwise a custom endpoint is accepted as the connection's evaluation accepted it.
//  - Otherwise (the built-in endpoint) the chain must also pass for the built-in service host.
// Every other challenge is cancelled, and the request then fails before any byte of it is sent.
//
// Where a request may go is also bounded by the platform session's transport rules
// (platform/net/TransportSecurity.h): a plain http:// endpoint off this device's loopback, a redirect
// away from the endpoint's scheme, host and port, or a TLS library the trust code cannot work with
// ends the request with the session's error before the key or the report is sent anywhere.
class QuorvelNetworkManager : public std::enable_shared_from_this<QuorvelNetworkManager> {
public:
    // What a request's caller receives, on the main thread, once: the result, the error and the
    // HTTP status code (0 when no HTTP response arrived).
    using Completion =
        std::function<void(QuorvelReplyResult result, std::optional<platform::Error> error, int statusCode)>;
    // The parsed JSON of a reply, or why it could not be had.
    using ParsedReply = std::variant<platform::Json::Value, platform::Error>;

    // The domain of every error value the client makes.
    static constexpr const char* errorDomain = "app.lumaro.quorvel.error";
    // The DER prefix of an X.509 SubjectPublicKeyInfo of a 2048-bit RSA key. Kept with the client;
    // pinning compares digests of whole SubjectPublicKeyInfo values and does not need it.
    static const std::array<std::uint8_t, 24> rsa2048Asn1Header;
    // The request time-out and the session's time-outs, in seconds.
    static constexpr platform::TimeInterval kTimeoutInterval = 60;
    static constexpr int kMaximumConnectionsPerHost = 5;
    static constexpr int kMaximumConcurrentOperations = 15;

    // The shared client, made on first use and kept for the life of the process.
    static std::shared_ptr<QuorvelNetworkManager> sharedInstance();
    // A client of its own, with its own session (tests; the framework uses the shared one).
    static std::shared_ptr<QuorvelNetworkManager> create();

    // The built-in header key, as the client was made with it; requests send QuorvelSDK::headerKey.
    const std::string& headerkey() const { return m_headerkey; }
    QuorvelAPI quorvelURL() const { return m_quorvelURL; }
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return m_operationQueue; }
    // Requests in flight: up at each request, down (never below 0) when its outcome is handed over.
    std::int64_t networkRequestNumber() const { return m_networkRequestNumber.load(); }

    // Sends a POST for `path` (empty: the endpoint itself) with `parameters` as the body kind says.
    // The completion runs once, on the main thread, after the request has ended.
    virtual void request(std::string_view path,
                         QuorvelParameters parameters,
                         QuorvelParameterEncoding encoding,
                         Completion completion);

    // A suspended data task of the session for `request`, whose completion runs the reply handling
    // (holding this client weakly); none when no session could be had.
    virtual std::shared_ptr<platform::URLSessionDataTask> dataTask(platform::URLRequest request,
                                                                   QuorvelRequestType method,
                                                                   Completion completion);

    // The request for `path` resolved against the snapshot's endpoint, with the default headers,
    // the time-out, no cache, and the body kind's Content-Type and body; none when the endpoint is
    // not a URL or the path does not resolve against it.
    virtual std::optional<platform::URLRequest> makeURLRequest(
        QuorvelRequestType method,
        QuorvelParameterEncoding encoding,
        std::string_view path,
        const QuorvelParameters& parameters,
        const QuorvelSDK::Configuration& configuration);

    // The client's error value: its domain, `code`, and `message` as the description.
    virtual platform::Error makeError(long code, const std::string& message) const;

    // The reply's JSON (an empty object without a body), the parse error ("error while trying to
    // convert response from server to json in <method> request"), or, for a status of 500 or more
    // with a JSON object, the server's error (its "error" text, else the status's text).
    virtual ParsedReply parseReply(const std::optional<platform::Data>& data,
                                   const platform::HTTPURLResponse& response,
                                   std::string_view method) const;

    // The session, made on first use.
    std::shared_ptr<platform::URLSession> urlSession();

    // "Accept", "User-Agent" and "API-KEY" (from the snapshot).
    platform::HTTPHeaderFields defaultHeaders(const QuorvelSDK::Configuration& configuration) const;

    // "<bundle name>/<short version> (iOS; <hardware model>; <system version>)", built once per
    // process and also stored under "UserAgent" in the user-defaults store; the empty text (and
    // nothing cached) while the main bundle lacks its name or short version.
    static std::string userAgent();
    static std::optional<std::string> cachedUserAgent();

    // The multipart body of `parts` (none: an empty part list) with `boundary`, byte by byte:
    //   "--" B CRLF, the sections joined by CRLF "--" B CRLF, then CRLF "--" B "--" CRLF,
    // where a section is [the Content-Disposition line with the file name,] the Content-Disposition
    // line, "Content-Type: " type CRLF CRLF and the content.
    static platform::Data multipartBody(std::string_view boundary, const QuorvelPartList* parts);

    // The multipart body of `parts` and its boundary: the fixed boundary unless a member (name,
    // content type, file name, content) of a part holds it, then a fresh one that none holds. The
    // contents are searched for the fixed boundary as they are copied into the body, in one pass.
    struct MultipartForm {
        std::string boundary;
        platform::Data body;
    };
    static MultipartForm multipartForm(const QuorvelPartList* parts);

    // "key=value" pairs joined by "&" (a dictionary value gives "key[inner]=value" pairs, an array
    // "key[]=value" pairs); keys and values percent-encoded outside the unreserved characters.
    static std::string queryString(const platform::Json::Value& dictionary);

    // The reply handling on the operation queue: reduces the task's outcome to result, error and
    // status, then hands them over with deliverOnMain.
    static void handleTaskCompletion(const std::weak_ptr<QuorvelNetworkManager>& client,
                                     std::optional<platform::Data> data,
                                     const std::shared_ptr<platform::HTTPURLResponse>& response,
                                     std::optional<platform::Error> error,
                                     QuorvelRequestType method,
                                     Completion completion);

    // Queues on the main queue: lower the request counter (when the client still lives), then call
    // the completion.
    static void deliverOnMain(const std::weak_ptr<QuorvelNetworkManager>& client,
                              QuorvelReplyResult result,
                              std::optional<platform::Error> error,
                              int statusCode,
                              Completion completion);

    // The session delegate's server-trust answer (see the class comment). Runs on the operation
    // queue; answers exactly once.
    void didReceiveChallenge(const platform::AuthenticationChallenge& challenge,
                             const platform::URLSessionDelegate::ChallengeCompletion& completion) const;
    // The decision alone, for a given configuration: whether to accept the challenge's server.
    static bool acceptsServerTrust(const platform::AuthenticationChallenge& challenge,
                                   const QuorvelSDK::Configuration& configuration);

    // The host of the built-in endpoint.
    static std::string defaultServiceHost();

    // Test seams. The time-out that the session (when it is made after this call) and every later
    // request use, in place of 60 seconds.
    void setTimeoutIntervalForTesting(platform::TimeInterval seconds);
    // Forgets the cached User-Agent text.
    static void resetCachedUserAgentForTesting();

    virtual ~QuorvelNetworkManager() = default;
    QuorvelNetworkManager(const QuorvelNetworkManager&) = delete;
    QuorvelNetworkManager& operator=(const QuorvelNetworkManager&) = delete;

protected:
    QuorvelNetworkManager();

private:
    class SessionDelegate;

    platform::TimeInterval timeoutInterval() const;
    // The endpoint's text parsed as a URL; the last endpoint's URL is kept, since every request of
    // a process mostly goes to one endpoint.
    std::optional<platform::URL> endpointURL(const std::string& text);

    // The multipart body with `boundary`; with `stopWhereAPartHoldsIt`, nothing as soon as a member
    // of a part is found to hold the boundary.
    static std::optional<platform::Data> writeMultipartBody(std::string_view boundary,
                                                            const QuorvelPartList* parts,
                                                            bool stopWhereAPartHoldsIt);

    const std::string m_headerkey;
    const QuorvelAPI m_quorvelURL { QuorvelAPI::v1 };
    const std::shared_ptr<platform::OperationQueue> m_operationQueue;
    std::atomic<std::int64_t> m_networkRequestNumber { 0 };

    mutable std::mutex m_mutex;
    std::shared_ptr<platform::URLSession> m_urlSessionLocal;
    platform::URLSessionConfiguration m_sessionConfigurator {
        platform::URLSessionConfiguration::defaultConfiguration()
    };
    platform::TimeInterval m_timeoutInterval { kTimeoutInterval };
    std::string m_endpointText;
    std::optional<platform::URL> m_endpointURL;
};

}  // namespace quorvel
