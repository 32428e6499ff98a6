/*
 * Decides whether libcurl's TLS backend is the OpenSSL this process links with, by comparing the
 * name libcurl reports with OpenSSL's own version number. isAvailable caches the real answer once
 * per process, while a test answer kept in an atomic overrides it on every call until it is
 * cleared.
 */
#include "platform/net/TLSBackend.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <atomic>
#include <charconv>

namespace platform {

namespace {

// -1: the real check; 0 or 1: a test's answer.
std::atomic<int>& testAnswer() {
    static std::atomic<int> answer { -1 };
    return answer;
}

}  // namespace

bool TLSBackend::isSupported(std::string_view curlTLSVersion, unsigned long openSSLVersionNumber) {
    constexpr std::string_view kPrefix = "OpenSSL/";
    if (curlTLSVersion.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    const std::string_view version = curlTLSVersion.substr(kPrefix.size());
    unsigned long major = 0;
    // For "OpenSSL/3.0.13" the digits "3" stop at the dot; "OpenSSL/3", with nothing after the
    // digits, is refused, and so is "OpenSSL/x.1".
    const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), major);
    if (error != std::errc() || end == version.data() || end == version.data() + version.size() ||
        *end != '.') {
        return false;
    }
    // The top four bits of 0x30000000 give 3, which matches the "3" read above.
    return major == (openSSLVersionNumber >> 28U);
}

bool TLSBackend::isAvailable() {
    if (const int answer = testAnswer().load(); answer >= 0) {
        return answer == 1;
    }
    static const bool available = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info != nullptr && info->ssl_version != nullptr &&
               isSupported(info->ssl_version, OpenSSL_version_num());
    }();
    return available;
}

void TLSBackend::setAvailableForTesting(std::optional<bool> available) {
    testAnswer().store(available ? (*available ? 1 : 0) : -1);
}

}  // namespace platform
