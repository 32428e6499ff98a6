/*
 * Decides whether a server's certificate chain is trusted by running OpenSSL's chain verification
 * against a store of anchors. Only the policy can change after creation, and m_mutex guards it.
 * Each evaluate() builds a fresh verification context from the leaf, the rest of the chain as
 * untrusted helpers, and the policy's purpose and host checks. It returns either the chain OpenSSL
 * built or the text of why verification failed.
 */
#include "platform/net/ServerTrust.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include "platform/net/OpenSSLSupport.h"

namespace platform {

namespace {

// True for a dotted IPv4 or a textual IPv6 address, which must be checked against the
// certificate's IP entries rather than its DNS names; the 16-byte buffer fits either form.
bool isIPAddress(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

ServerTrust::ServerTrust(Private,
                         std::vector<Certificate> chain,
                         TrustPolicy policy,
                         std::vector<Certificate> extraAnchors)
    : m_chain(std::move(chain)), m_extraAnchors(std::move(extraAnchors)), m_policy(std::move(policy)) {}

std::shared_ptr<ServerTrust> ServerTrust::create(std::vector<Certificate> chain,
                                                 TrustPolicy policy,
                                                 std::vector<Certificate> extraAnchors) {
    return std::make_shared<ServerTrust>(Private {}, std::move(chain), std::move(policy),
                                         std::move(extraAnchors));
}

TrustPolicy ServerTrust::policy() const {
    std::lock_guard lock(m_mutex);
    return m_policy;
}

void ServerTrust::setPolicy(TrustPolicy policy) {
    std::lock_guard lock(m_mutex);
    m_policy = std::move(policy);
}

// Copies the policy under the lock before evaluating, so a concurrent setPolicy() neither tears it
// nor changes an evaluation already running.
ServerTrust::Evaluation ServerTrust::evaluate() const {
    return evaluate(policy());
}

ServerTrust::Evaluation ServerTrust::evaluate(const TrustPolicy& policy) const {
    if (m_chain.empty()) {
        return { false, "the server sent no certificate", {} };
    }
    auto store = openssl::trustStoreWith(m_extraAnchors);
    auto leaf = openssl::toX509(m_chain.front());
    openssl::X509StackPtr untrusted(sk_X509_new_null());
    openssl::X509StoreCtxPtr context(X509_STORE_CTX_new());
    if (!store || !leaf || !untrusted || !context) {
        return { false, "the certificate could not be read", {} };
    }
    // Index 0 is the leaf; the others go to the untrusted stack, which takes ownership through
    // release(). One that cannot be read is left out rather than failing here; if the chain then
    // cannot be built, verification reports that.
    for (std::size_t i = 1; i < m_chain.size(); ++i) {
        if (auto certificate = openssl::toX509(m_chain[i])) {
            sk_X509_push(untrusted.get(), certificate.release());
        }
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        return { false, openssl::lastErrorText(), {} };
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // An anchor need not be a root: any certificate in the store ends the chain.
    X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
    if (policy.kind == TrustPolicy::Kind::SSLServer) {
        X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
        // With no hostname, or an empty one, only the server purpose is checked and any name is
        // accepted.
        if (policy.hostname && !policy.hostname->empty()) {
            const std::string& host = *policy.hostname;
            const bool set = isIPAddress(host)
                                 ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1
                                 : X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) == 1;
            if (!set) {
                return { false, "the host name cannot be checked: " + host, {} };
            }
            // A wildcard counts only as a whole leftmost label, so "*.example.com" can match but
            // "w*.example.com" cannot.
            X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        }
    }
    const int result = X509_verify_cert(context.get());
    if (result == 1) {
        Evaluation evaluation { true, {}, {} };
        // The built chain runs from the leaf to the anchor that ended it; a certificate that
        // cannot be converted back is dropped from the list.
        if (STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context.get())) {
            for (int i = 0; i < sk_X509_num(built); ++i) {
                if (auto certificate = openssl::fromX509(sk_X509_value(built, i))) {
                    evaluation.verifiedChain.push_back(std::move(*certificate));
                }
            }
        }
        return evaluation;
    }
    const int error = X509_STORE_CTX_get_error(context.get());
    // Clears the thread's error queue so that a later lastErrorText() does not report what this
    // verification left there.
    ERR_clear_error();
    return { false, X509_verify_cert_error_string(error), {} };
}

}  // namespace platform
