/*
 * Builds HTTP requests to the configured endpoint, sends them on a lazily made URL session and
 * hands each reply to its caller on the main queue. A request passes through makeURLRequest, which
 * resolves the cached endpoint URL, adds the default headers with the process-wide User-Agent and
 * encodes the parameters as a query, a form, JSON, plain text or a multipart body. It then goes
 * through dataTask, whose completion runs handleTaskCompletion to sort the reply by status and
 * Content-Type. deliverOnMain then lowers the in-flight count and calls the completion.
 * Server-trust challenges reach didReceiveChallenge through SessionDelegate and are accepted by
 * pinned public-key hashes when any are configured, else by standard evaluation. m_mutex guards
 * the time-out, the session and the endpoint cache, and the User-Agent cache has a mutex of its
 * own.
 */
#include "bugreporter/service/QuorvelNetworkManager.h"

#include <algorithm>
#include <set>
#include <utility>

#include "bugreporter/service/QuorvelMultipartBoundary.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DoubleDescription.h"
#include "platform/foundation/HugePageAdvice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"

namespace quorvel {

namespace {

// The line break that HTTP header lines and multipart delimiters are built from.
constexpr std::string_view kCRLF = "\r\n";
// The IANA name of UTF-8, the charset of every text body.
constexpr std::string_view kCharset = "utf-8";
// Stands in the User-Agent when the device profile names no hardware model.
constexpr std::string_view kUnknownHardwareModel = "unknown";
// A large content goes into a multipart body in pieces this size, each searched while it is cached.
constexpr std::size_t kMultipartPieceBytes = std::size_t { 256 } * 1024;

// Copies with the C library's copy (iterators over `char` would copy byte by byte).
void append(platform::Data& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    out.insert(out.end(), bytes, bytes + text.size());
}

// Copies the text byte for byte; used for the form-encoded and plain-text bodies.
platform::Data bytesOf(std::string_view text) {
    return platform::Data(text.begin(), text.end());
}

// A plain substring test: an empty `part` is found in any text.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool isValidUTF8(const platform::Data& bytes) {
    // Walks one encoded character at a time; any bad byte ends the walk with false, and empty data
    // is valid.
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
        const std::uint8_t lead = bytes[i];
        std::size_t length = 0;
        std::uint32_t point = 0;
        // A byte below 0x80 is a whole character on its own.
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are excluded because they could only begin an overlong two-byte form, such as
        // C0 80 for U+0000.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data fails.
        if (i + length > size) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t next = bytes[i + k];
            // Every continuation byte must have the form 10xxxxxx; its low 6 bits are added to the
            // code point below.
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            point = (point << 6u) | (next & 0x3Fu);
        }
        // Overlong and out-of-range forms are caught only after decoding: E0 80 80 decodes to 0
        // (below 0x800), ED A0 80 to 0xD800 (a surrogate), and F4 90 80 80 to 0x110000 (beyond the
        // last code point).
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

// The text of an information-dictionary value: a text as it is, a number in decimal; none for
// anything else.
std::optional<std::string> textualForm(const std::optional<platform::PlistValue>& value) {
    // No value gives no text, as does any kind not listed below, such as an array or a dictionary.
    if (!value) {
        return std::nullopt;
    }
    if (const auto* text = value->string()) {
        return *text;
    }
    // Integers are tried before reals, so a whole number keeps its decimal digits and gains no
    // fractional part.
    if (auto integer = value->integer()) {
        return std::to_string(*integer);
    }
    if (auto real = value->real()) {
        return platform::describeDouble(*real);
    }
    if (auto flag = value->boolean()) {
        // Booleans use the same 1 and 0 that pairValue writes.
        return std::string(*flag ? "1" : "0");
    }
    return std::nullopt;
}

// A JSON value as the pairs text writes it: a text as it is, numbers in decimal, booleans as 1 or 0,
// null as nothing, containers as compact JSON.
std::string pairValue(const platform::Json::Value& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    // Floats are checked before the general number test, so doubles go through describeDouble and
    // integers through dump.
    if (value.is_number_float()) {
        return platform::describeDouble(value.get<double>());
    }
    if (value.is_number()) {
        return value.dump();
    }
    if (value.is_null()) {
        return {};
    }
    // If the container cannot be written, the pair gets an empty value.
    auto text = platform::Json::writeCompact(value);
    return text ? text.value() : std::string();
}

// True for an empty array as well, since all_of holds for no elements.
bool isArrayOfObjects(const platform::Json::Value& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const platform::Json::Value& item) {
               return item.is_object();
           });
}

// None when the text does not parse or the URL has no host or an empty one; callers fall back to
// the default host.
std::optional<std::string> hostOf(std::string_view urlText) {
    auto url = platform::URL::parse(urlText);
    if (!url || !url->host() || url->host()->empty()) {
        return std::nullopt;
    }
    return url->host();
}

// Strips spaces, tabs, CR and LF at both ends: " abc\n" gives "abc", and text of whitespace alone
// gives "".
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// `text` is read and written only under `mutex`, and stays empty until a User-Agent has been
// built.
struct UserAgentCache {
    std::mutex mutex;
    std::optional<std::string> text;
};

// Process-wide, as the client's User-Agent text is built once per process.
UserAgentCache& userAgentCache() {
    static UserAgentCache cache;
    return cache;
}

}  // namespace

// The session's delegate. It holds the client weakly: the session holds its delegate for as long
// as the session lives, and the client holds the session.
class QuorvelNetworkManager::SessionDelegate : public platform::URLSessionDelegate {
public:
    explicit SessionDelegate(std::weak_ptr<const QuorvelNetworkManager> client)
        : m_client(std::move(client)) {}

    // Forwards to the client while it lives; the completion is called on either path.
    void didReceiveChallenge(const std::shared_ptr<platform::URLSession>& /*session*/,
                             const platform::AuthenticationChallenge& challenge,
                             ChallengeCompletion completion) override {
        if (auto client = m_client.lock()) {
            client->didReceiveChallenge(challenge, completion);
            return;
        }
        // Once the client is gone, no trust check can run, so the challenge is cancelled instead
        // of accepted.
        completion(platform::AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }

private:
    const std::weak_ptr<const QuorvelNetworkManager> m_client;
};

const std::array<std::uint8_t, 24> QuorvelNetworkManager::rsa2048Asn1Header = {
    0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
    0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x01, 0x0f, 0x00,
};

// The header key comes from the default configuration; the operation queue is where the session
// will run its callbacks, and its limits are set when the session is made.
QuorvelNetworkManager::QuorvelNetworkManager()
    : m_headerkey(QuorvelSDK::defaultConfiguration().headerKey),
      m_operationQueue(platform::OperationQueue::create("Quorvel network queue")) {}

std::shared_ptr<QuorvelNetworkManager> QuorvelNetworkManager::create() {
    // The constructor is protected: a local type that derives may call it.
    struct Made : QuorvelNetworkManager {};
    return std::make_shared<Made>();
}

std::shared_ptr<QuorvelNetworkManager> QuorvelNetworkManager::sharedInstance() {
    // Built once, on the first call; C++ makes that first initialization thread-safe, and later
    // calls share the same client.
    static const std::shared_ptr<QuorvelNetworkManager> shared = create();
    return shared;
}

platform::TimeInterval QuorvelNetworkManager::timeoutInterval() const {
    std::lock_guard lock(m_mutex);
    return m_timeoutInterval;
}

// Reuses the last parsed URL only when the text is the same; a change of endpoint text parses
// afresh and replaces the cache.
std::optional<platform::URL> QuorvelNetworkManager::endpointURL(const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (m_endpointURL && m_endpointText == text) {
            return m_endpointURL;
        }
    }
    // Parsing happens outside the lock. Two threads may both parse the same text, and the last one
    // stores an equal URL. Text that does not parse is never cached, so it is parsed again each
    // time and keeps giving none.
    auto url = platform::URL::parse(text);
    if (url) {
        std::lock_guard lock(m_mutex);
        m_endpointText = text;
        m_endpointURL = url;
    }
    return url;
}

// The swap happens under the lock, but invalidation happens outside it, so the old session's
// shutdown never runs while m_mutex is held.
void QuorvelNetworkManager::setTimeoutIntervalForTesting(platform::TimeInterval seconds) {
    std::shared_ptr<platform::URLSession> previous;
    {
        std::lock_guard lock(m_mutex);
        m_timeoutInterval = seconds;
        previous = std::move(m_urlSessionLocal);
        m_urlSessionLocal = nullptr;
    }
    // The next request makes a session with the new time-outs; running tasks finish on the old one.
    if (previous) {
        previous->finishTasksAndInvalidate();
    }
}

// Clears only the in-memory text; the next userAgent call builds it again. The copy in user
// defaults is left alone.
void QuorvelNetworkManager::resetCachedUserAgentForTesting() {
    auto& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    cache.text.reset();
}

// Request entry ------------------------------------------------------------------------------

void QuorvelNetworkManager::request(std::string_view path,
                                    QuorvelParameters parameters,
                                    QuorvelParameterEncoding encoding,
                                    Completion completion) {
    // Counts requests in flight. Each path below ends in exactly one deliverOnMain, which lowers
    // the count again.
    m_networkRequestNumber.fetch_add(1);
    // A snapshot, so the URL, headers and trust settings of this request come from one
    // configuration even if it changes meanwhile.
    const QuorvelSDK::Configuration configuration = QuorvelSDK::configurationSnapshot();
    auto urlRequest = makeURLRequest(QuorvelRequestType::post, encoding, path, parameters, configuration);
    parameters = {};  // the body holds its own copy
    if (!urlRequest) {
        // The endpoint is not a URL: the caller still hears, once, as for any failed request.
        deliverOnMain(weak_from_this(), {},
                      platform::URLError::make(platform::URLError::BadURL, configuration.endPointURL), 0,
                      std::move(completion));
        return;
    }
    // A copy of the completion stays here in case no task can be made (the task takes the other).
    auto task = dataTask(std::move(*urlRequest), QuorvelRequestType::post, completion);
    if (!task) {
        deliverOnMain(weak_from_this(), {}, platform::URLError::make(platform::URLError::Unknown), 0,
                      std::move(completion));
        return;
    }
    // The task only starts when resumed; its reply arrives through the closure set in dataTask.
    task->resume();
}

// Builds the session lazily under the same lock that guards m_timeoutInterval, so a new session
// always takes the current time-out. The delegate holds the client only weakly.
std::shared_ptr<platform::URLSession> QuorvelNetworkManager::urlSession() {
    std::lock_guard lock(m_mutex);
    if (!m_urlSessionLocal) {
        m_sessionConfigurator.timeoutIntervalForRequest = m_timeoutInterval;
        m_sessionConfigurator.timeoutIntervalForResource = m_timeoutInterval;
        m_sessionConfigurator.httpMaximumConnectionsPerHost = kMaximumConnectionsPerHost;
        // Limits how many session callbacks run at once on the queue.
        m_operationQueue->setMaxConcurrentOperationCount(kMaximumConcurrentOperations);
        m_urlSessionLocal = platform::URLSession::create(
            m_sessionConfigurator, std::make_shared<SessionDelegate>(weak_from_this()), m_operationQueue);
    }
    return m_urlSessionLocal;
}

// Gives null when no session can be made, and request then reports Unknown.
std::shared_ptr<platform::URLSessionDataTask> QuorvelNetworkManager::dataTask(platform::URLRequest request,
                                                                              QuorvelRequestType method,
                                                                              Completion completion) {
    auto session = urlSession();
    if (!session) {
        return nullptr;
    }
    // Weak: a reply that arrives after the client has gone still reaches its caller.
    return session->dataTask(
        std::move(request),
        [client = weak_from_this(), method, completion = std::move(completion)](
            std::optional<platform::Data> data, const std::shared_ptr<platform::HTTPURLResponse>& response,
            std::optional<platform::Error> error) mutable {
            // A static call with the weak pointer, so replies are handled even after the client
            // has gone.
            handleTaskCompletion(client, std::move(data), response, std::move(error), method,
                                 std::move(completion));
        });
}

// Building the request -----------------------------------------------------------------------

std::optional<platform::URLRequest> QuorvelNetworkManager::makeURLRequest(
    QuorvelRequestType method,
    QuorvelParameterEncoding encoding,
    std::string_view path,
    const QuorvelParameters& parameters,
    const QuorvelSDK::Configuration& configuration) {
    auto base = endpointURL(configuration.endPointURL);
    if (!base) {
        return std::nullopt;
    }
    auto url = path.empty() ? std::move(base) : platform::URL::parse(path, *base);
    if (!url) {
        return std::nullopt;
    }

    platform::URLRequest request(
        std::move(*url), platform::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, timeoutInterval());
    request.setHTTPMethod(std::string(httpMethodName(method)));
    request.setAllHTTPHeaderFields(defaultHeaders(configuration));
    // Pipelining is asked for only on GET and HEAD requests.
    if (method == QuorvelRequestType::get || method == QuorvelRequestType::head) {
        request.setHTTPShouldUsePipelining(true);
    }
    // With no parameters there is no body and no Content-Type, only the default headers.
    if (std::holds_alternative<std::monostate>(parameters)) {
        return request;
    }

    // GET, HEAD and DELETE carry their parameters in the query, and only when the parameters are a
    // JSON object; these methods never get a body.
    switch (method) {
        case QuorvelRequestType::get:
        case QuorvelRequestType::head:
        case QuorvelRequestType::delete_: {
            const auto* dictionary = std::get_if<platform::Json::Value>(&parameters);
            if (dictionary && dictionary->is_object()) {
                std::string text = request.url().absoluteString();
                // Only the path is checked for '?', so path "list?page=2" gets "&" and then the
                // pairs.
                text += contains(path, "?") ? "&" : "?";
                text += queryString(*dictionary);
                // If the joined text fails to parse, the request keeps its URL without the
                // parameters.
                if (auto withQuery = platform::URL::parse(text)) {
                    request.setURL(std::move(*withQuery));
                }
            }
            return request;
        }
        case QuorvelRequestType::post:
        case QuorvelRequestType::put:
            break;
    }

    const std::string charset(kCharset);
    switch (encoding) {
        // No Content-Type and no body, whatever the parameters are.
        case QuorvelParameterEncoding::none:
            break;
        case QuorvelParameterEncoding::multipartFormData: {
            // If the parameters are not a part list, the null pointer gives a body with only the
            // opening and closing delimiters.
            auto form = multipartForm(std::get_if<QuorvelPartList>(&parameters));
            request.setValue("multipart/form-data; charset=" + charset + "; boundary=" + form.boundary,
                             "Content-Type");
            request.setHTTPBody(std::move(form.body));
            break;
        }
        case QuorvelParameterEncoding::formURLEncoded: {
            request.setValue("application/x-www-form-urlencoded; charset=" + charset, "Content-Type");
            const auto* dictionary = std::get_if<platform::Json::Value>(&parameters);
            // A non-object leaves the body empty, but the Content-Type above is still set.
            if (dictionary && dictionary->is_object()) {
                request.setHTTPBody(bytesOf(queryString(*dictionary)));
            }
            break;
        }
        case QuorvelParameterEncoding::json: {
            request.setValue("application/json; charset=" + charset, "Content-Type");
            if (const auto* value = std::get_if<platform::Json::Value>(&parameters)) {
                // If the value cannot be written, the request goes with a JSON Content-Type and no
                // body.
                if (auto bytes = platform::Json::compactData(*value)) {
                    request.setHTTPBody(std::move(bytes).value());
                }
            }
            break;
        }
        case QuorvelParameterEncoding::plainText:
            // Only a string parameter becomes the body; the charset in Content-Type states how its
            // bytes are read.
            if (const auto* text = std::get_if<std::string>(&parameters)) {
                request.setHTTPBody(bytesOf(*text));
            }
            break;
    }
    return request;
}

platform::HTTPHeaderFields QuorvelNetworkManager::defaultHeaders(
    const QuorvelSDK::Configuration& configuration) const {
    // Set one by one rather than from a list, whose values would be copied twice each; with room for
    // the body kind's Content-Type that most requests add.
    platform::HTTPHeaderFields fields;
    fields.reserve(4);
    fields.set("Accept", std::string("application/json"));
    // Empty when the main bundle gives no name or version; the header is then sent with an empty
    // value.
    fields.set("User-Agent", userAgent());
    fields.set("API-KEY", configuration.headerKey);
    return fields;
}

// A copy of the cached text, taken under the lock; none until userAgent has built it once.
std::optional<std::string> QuorvelNetworkManager::cachedUserAgent() {
    auto& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    return cache.text;
}

// Builds under the cache mutex, so only one thread builds the text and the others wait for it and
// reuse it. A bundle name and version with an empty machine name give "<name>/<version> (iOS;
// unknown; <system version>)".
std::string QuorvelNetworkManager::userAgent() {
    auto& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    if (cache.text) {
        return *cache.text;
    }
    auto bundle = platform::Bundle::main();
    // Without a main bundle, nothing is cached and the result is empty.
    if (!bundle) {
        return {};
    }
    const auto name = textualForm(bundle->objectForInfoDictionaryKey("CFBundleName"));
    const auto version = textualForm(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"));
    if (!name || !version) {
        return {};  // nothing cached: the next request tries again
    }
    const auto device = platform::DeviceProfile::current();
    const std::string model = device.machine.empty() ? std::string(kUnknownHardwareModel) : device.machine;
    std::string text = *name + "/" + *version + " (iOS; " + model + "; " + device.systemVersion + ")";
    cache.text = text;
    // Also stored in user defaults under the storage key; this method only writes there and reads
    // back from the memory cache.
    platform::UserDefaults::standard()->setString(QuorvelStorageKeys::userAgent, text);
    return text;
}

// Writes without searching the parts for the boundary, so a body always results.
platform::Data QuorvelNetworkManager::multipartBody(std::string_view boundary, const QuorvelPartList* parts) {
    return writeMultipartBody(boundary, parts, false).value_or(platform::Data {});
}

// Writing with the fixed boundary fails only when a part holds it. A null `parts` gives an empty
// list with nothing to search, so the code below is reached only with a real list.
QuorvelNetworkManager::MultipartForm QuorvelNetworkManager::multipartForm(const QuorvelPartList* parts) {
    const std::string_view fixed = QuorvelMultipartBoundary::kFixed;
    if (auto body = writeMultipartBody(fixed, parts, true)) {
        return { std::string(fixed), std::move(body).value() };
    }
    // A part holds the fixed boundary: a fresh one that none holds (rare; the contents are read again).
    std::string boundary = QuorvelMultipartBoundary::choose(*parts);
    platform::Data body = multipartBody(boundary, parts);
    return { std::move(boundary), std::move(body) };
}

std::optional<platform::Data> QuorvelNetworkManager::writeMultipartBody(std::string_view boundary,
                                                                        const QuorvelPartList* parts,
                                                                        bool stopWhereAPartHoldsIt) {
    // Stands in for a null `parts`, so the code below always has a list.
    static const QuorvelPartList kNoParts;
    const QuorvelPartList& list = parts ? *parts : kNoParts;
    // Always false when not stopping, so multipartBody skips every search.
    const auto holdsBoundary = [&](std::string_view text) {
        return stopWhereAPartHoldsIt && QuorvelMultipartBoundary::contains(text, boundary);
    };

    // Each section's head, and its content as a view (JSON dictionaries are written out first).
    struct Section {
        std::string head;
        std::string rendered;
        std::string_view content;
    };
    std::vector<Section> sections(list.size());
    // The bytes of a body with no parts: the opening "--", boundary and CRLF, then the closing
    // CRLF, "--", boundary, "--" and CRLF. For 28 characters that is 4 + 28 + 8 + 28 = 68.
    std::size_t size = 2 + boundary.size() + 2 + 2 + 2 + boundary.size() + 2 + 2;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QuorvelPartRecord& part = list[i];
        Section& section = sections[i];
        const std::string_view name = part.name ? std::string_view(*part.name) : std::string_view();
        const std::string_view type =
            part.contentType ? std::string_view(*part.contentType) : std::string_view();
        const std::string_view filename =
            part.filename ? std::string_view(*part.filename) : std::string_view();
        // A boundary in a header field fails the write before any content is read.
        if (holdsBoundary(name) || holdsBoundary(type) || holdsBoundary(filename)) {
            return std::nullopt;
        }
        std::string& head = section.head;
        constexpr std::string_view kDisposition = "Content-Disposition: form-data; name=\"";
        constexpr std::string_view kFilename = "\"; filename=\"";
        constexpr std::string_view kType = "Content-Type: ";
        // The length of each header line plus its closing quote and CRLF (3 bytes), then the
        // Content-Type line and the blank line after it (4). A part with a filename adds a first
        // disposition line that also carries the filename.
        head.reserve(
            (part.filename ? kDisposition.size() + name.size() + kFilename.size() + filename.size() + 3 : 0) +
            kDisposition.size() + name.size() + 3 + kType.size() + type.size() + 4);
        if (part.filename) {
            head.append(kDisposition).append(name);
            head.append(kFilename).append(filename).append("\"").append(kCRLF);
        }
        head.append(kDisposition).append(name).append("\"").append(kCRLF);
        head.append(kType).append(type).append(kCRLF).append(kCRLF);
        // Text and bytes are viewed, not copied. Only a JSON object is written out; any other
        // kind, or a write that fails, leaves the content empty and the section holds only its
        // head.
        if (const auto* text = std::get_if<std::string>(&part.data)) {
            section.content = *text;
        } else if (const auto* bytes = std::get_if<platform::Data>(&part.data)) {
            section.content = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        } else if (const auto* json = std::get_if<platform::Json::Value>(&part.data);
                   json && json->is_object()) {
            if (auto written = platform::Json::writePretty(*json)) {
                section.rendered = std::move(written).value();
                section.content = section.rendered;
            }
        }
        size += section.head.size() + section.content.size();
        if (i > 0) {
            // From the second section on, a CRLF, "--", the boundary and a CRLF separate it from
            // the one before: 34 bytes with a 28-character boundary.
            size += 2 + 2 + boundary.size() + 2;
        }
    }

    platform::Data body;
    // Exactly the size counted above, so the appends below never reallocate and the advised memory
    // stays the body's memory.
    body.reserve(size);
    // A report's video makes a body of megabytes, written once into fresh memory: on huge pages its
    // first touches cost a few faults instead of thousands.
    platform::adviseHugePagesInside(body.data(), body.capacity());
    append(body, "--");
    append(body, boundary);
    append(body, kCRLF);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Each section after the first follows the CRLF that ends the one before, then a delimiter
        // line.
        if (i > 0) {
            append(body, kCRLF);
            append(body, "--");
            append(body, boundary);
            append(body, kCRLF);
        }
        append(body, sections[i].head);
        // The content goes in a piece at a time, and each piece is searched for the boundary while it
        // is still in the cache: one pass over a large content, not a search and then a copy.
        const std::string_view content = sections[i].content;
        for (std::size_t offset = 0; offset < content.size(); offset += kMultipartPieceBytes) {
            const std::size_t length = std::min(kMultipartPieceBytes, content.size() - offset);
            append(body, content.substr(offset, length));
            // Every place the boundary could end in this piece, including those that begin in the last.
            const std::size_t from = offset >= boundary.size() - 1 ? offset - (boundary.size() - 1) : 0;
            if (holdsBoundary(content.substr(from, offset + length - from))) {
                // The partly written body is dropped; multipartForm then starts over with another
                // boundary.
                return std::nullopt;
            }
        }
    }
    // The closing delimiter, which ends with "--", follows the last content.
    append(body, kCRLF);
    append(body, "--");
    append(body, boundary);
    append(body, "--");
    append(body, kCRLF);
    return body;
}

// Joins the pairs with '&'. A nested object gives key[inner]=value, and an array gives key[]=value
// once per item, with the brackets already percent-encoded. Items come in the order items() yields
// them. An empty array adds nothing, and deeper containers become compact JSON values.
std::string QuorvelNetworkManager::queryString(const platform::Json::Value& dictionary) {
    if (!dictionary.is_object()) {
        return {};
    }
    std::string text;
    const auto add = [&text](const std::string& key, const std::string& value) {
        if (!text.empty()) {
            text += '&';
        }
        text += key;
        text += '=';
        text += platform::URL::percentEncode(value);
    };
    for (const auto& [key, value] : dictionary.items()) {
        // Keys are encoded before the brackets are added, so the brackets are not encoded twice.
        const std::string encodedKey = platform::URL::percentEncode(key);
        if (value.is_object()) {
            for (const auto& [innerKey, innerValue] : value.items()) {
                add(encodedKey + "%5B" + platform::URL::percentEncode(innerKey) + "%5D",
                    pairValue(innerValue));
            }
        } else if (value.is_array()) {
            for (const auto& item : value) {
                add(encodedKey + "%5B%5D", pairValue(item));
            }
        } else {
            add(encodedKey, pairValue(value));
        }
    }
    return text;
}

// Replies ------------------------------------------------------------------------------------

platform::Error QuorvelNetworkManager::makeError(long code, const std::string& message) const {
    // Every client error carries the class's error domain and no user information.
    return platform::Error { errorDomain, code, message, {} };
}

// Data that is absent counts as an empty JSON object. Data that does not parse gives an error with
// code 0 whatever the status.
QuorvelNetworkManager::ParsedReply QuorvelNetworkManager::parseReply(
    const std::optional<platform::Data>& data,
    const platform::HTTPURLResponse& response,
    std::string_view method) const {
    platform::Json::Value value = platform::Json::Value::object();
    if (data) {
        auto parsed = platform::Json::read(*data);
        if (!parsed) {
            return makeError(0, "error while trying to convert response from server to json in " +
                                    std::string(method) + " request");
        }
        value = std::move(parsed).value();
    }
    const int status = response.statusCode();
    // Only a 5xx reply whose body is an object becomes an error. 503 with {"error":"busy"} gives
    // code 503 and "busy"; without a string "error" member, the standard text for the status is
    // used. Other bodies are returned as the value.
    if (status >= 500 && value.is_object()) {
        const auto member = value.find("error");
        const std::string message = member != value.end() && member->is_string()
                                        ? member->get<std::string>()
                                        : platform::HTTPURLResponse::localizedStringForStatusCode(status);
        return makeError(status, message);
    }
    return value;
}

void QuorvelNetworkManager::handleTaskCompletion(const std::weak_ptr<QuorvelNetworkManager>& client,
                                                 std::optional<platform::Data> data,
                                                 const std::shared_ptr<platform::HTTPURLResponse>& response,
                                                 std::optional<platform::Error> error,
                                                 QuorvelRequestType method,
                                                 Completion completion) {
    QuorvelReplyResult result;
    std::optional<platform::Error> failure;
    int status = 0;
    // Moves everything into the delivery, so each path must call it once and return straight
    // after.
    const auto handOff = [&] {
        deliverOnMain(client, std::move(result), std::move(failure), status, std::move(completion));
    };

    // Held for the checks below, which call the client's (overridable) parsing and error making.
    const auto self = client.lock();
    // With the client gone, the caller gets an empty result, no error and status 0.
    if (!self) {
        handOff();
        return;
    }
    if (error) {
        failure = std::move(error);
        handOff();
        return;
    }
    // No HTTP response and no error also gives an empty result and status 0.
    if (!response) {
        handOff();
        return;
    }
    status = response->statusCode();
    const std::string_view methodName = httpMethodName(method);

    // A 401 always fails with "Restricted access", and the result still carries the parsed body,
    // or the parse error, for the caller.
    if (status == 401) {
        auto parsed = self->parseReply(data, *response, methodName);
        if (auto* json = std::get_if<platform::Json::Value>(&parsed)) {
            result = std::move(*json);
        } else {
            result = std::get<platform::Error>(std::move(parsed));
        }
        failure = self->makeError(401, "Restricted access");
        handOff();
        return;
    }
    // A 404 gives no result and no error; only the status tells the caller.
    if (status == 404) {
        handOff();
        return;
    }
    const auto contentType = response->value("Content-Type");
    if (!contentType) {
        failure = self->makeError(0, "The content-type is not setted");
        handOff();
        return;
    }
    // Image replies pass their raw bytes through unparsed; with no data the result stays empty.
    if (contains(*contentType, "image/png") || contains(*contentType, "image/jpeg")) {
        if (data) {
            result = std::move(*data);
        }
        handOff();
        return;
    }
    // HTML replies are parsed as JSON as well, and fail as a parse error when they are not JSON.
    if (contains(*contentType, "application/json") || contains(*contentType, "json") ||
        contains(*contentType, "text/html")) {
        auto parsed = self->parseReply(data, *response, methodName);
        if (auto* parseError = std::get_if<platform::Error>(&parsed)) {
            failure = std::move(*parseError);
        } else {
            auto& json = std::get<platform::Json::Value>(parsed);
            // An object or an array of objects is accepted. [1, 2] or a bare string fails with
            // "Unexpected error".
            if (json.is_object() || isArrayOfObjects(json)) {
                result = std::move(json);
            } else {
                failure = self->makeError(0, "Unexpected error");
            }
        }
        handOff();
        return;
    }
    failure = self->makeError(
        0, "The content-type is not correct. Must be application/json but was " + *contentType);
    // The body goes to standard output whether logging is on or not: it is what the service sent
    // instead of JSON, and the only trace of it.
    std::string text;
    // A body that is not valid UTF-8 is left out, and only the newline is written.
    if (data && isValidUTF8(*data)) {
        text.assign(data->begin(), data->end());
    }
    text += '\n';
    platform::log::out(text);
    handOff();
}

void QuorvelNetworkManager::deliverOnMain(const std::weak_ptr<QuorvelNetworkManager>& client,
                                          QuorvelReplyResult result,
                                          std::optional<platform::Error> error,
                                          int statusCode,
                                          Completion completion) {
    platform::DispatchQueue::main()->async([client, result = std::move(result), error = std::move(error),
                                            statusCode, completion = std::move(completion)]() mutable {
        if (auto self = client.lock()) {
            // Lowers the count by one but never below zero, for example 0 stays 0.
            // compare_exchange_weak reloads `count` when another thread changed it first, and the
            // loop tries again. With the client gone, nothing is counted.
            auto count = self->m_networkRequestNumber.load();
            while (!self->m_networkRequestNumber.compare_exchange_weak(
                count, std::max<std::int64_t>(count - 1, 0))) {
            }
        }
        // An empty completion is skipped, but the count has already been lowered.
        if (completion) {
            completion(std::move(result), std::move(error), statusCode);
        }
    });
}

// Server trust -------------------------------------------------------------------------------

std::string QuorvelNetworkManager::defaultServiceHost() {
    // The host of the endpoint every process starts with.
    return hostOf(QuorvelSDK::defaultConfiguration().endPointURL).value_or("report.quorvel.example");
}

// The checks run in order: a server-trust challenge, then default evaluation with at least one
// certificate, then pins or the endpoint kind. Any failure rejects.
bool QuorvelNetworkManager::acceptsServerTrust(const platform::AuthenticationChallenge& challenge,
                                               const QuorvelSDK::Configuration& configuration) {
    const auto& space = challenge.protectionSpace;
    if (space.authenticationMethod != platform::ProtectionSpace::kAuthenticationMethodServerTrust) {
        return false;
    }
    const auto& trust = space.serverTrust;
    if (!trust || !trust->evaluate() || trust->certificates().empty()) {
        return false;
    }
    // With pins configured, the chain must pass SSL evaluation for the endpoint's host, or the
    // default host when the endpoint has none. At least one verified certificate must have a
    // public-key SHA-256 in base64 equal to a pin.
    if (!configuration.sslPublicKeys.empty()) {
        const std::string host = hostOf(configuration.endPointURL).value_or(defaultServiceHost());
        const auto evaluation = trust->evaluate(platform::TrustPolicy::ssl(host));
        if (!evaluation) {
            return false;
        }
        std::set<std::string, std::less<>> pins;
        for (const auto& pin : configuration.sslPublicKeys) {
            // Pins are trimmed, so whitespace or a line break around a configured pin still
            // matches.
            pins.insert(trimmed(pin));
        }
        return std::any_of(evaluation.verifiedChain.begin(), evaluation.verifiedChain.end(),
                           [&](const platform::Certificate& certificate) {
                               return pins.contains(certificate.publicKeySha256Base64());
                           });
    }
    // A custom endpoint without pins needs only the default evaluation above.
    if (configuration.isCustomEndPoint) {
        return true;
    }
    // The default endpoint must also pass SSL evaluation for the default host, so the certificate
    // must name that host.
    return trust->evaluate(platform::TrustPolicy::ssl(defaultServiceHost())).trusted;
}

void QuorvelNetworkManager::didReceiveChallenge(
    const platform::AuthenticationChallenge& challenge,
    const platform::URLSessionDelegate::ChallengeCompletion& completion) const {
    // Each challenge reads the configuration afresh, so a change of pins or endpoint applies to
    // the next connection.
    const QuorvelSDK::Configuration configuration = QuorvelSDK::configurationSnapshot();
    if (acceptsServerTrust(challenge, configuration)) {
        completion(platform::AuthChallengeDisposition::UseCredential,
                   platform::URLCredential::forTrust(challenge.protectionSpace.serverTrust));
        return;
    }
    completion(platform::AuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
}

}  // namespace quorvel
