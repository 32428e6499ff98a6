/*
 * Implements the loopback, plain-HTTP and same-origin checks, using ASCII case folding and
 * inet_pton parsing.
 */
#include "platform/net/TransportSecurity.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Folds only the letters A to Z, so any other byte must match exactly; strings of different
// lengths never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace

bool TransportSecurity::isLoopbackHost(std::string_view host) {
    if (equalsIgnoringCase(host, "localhost")) {
        return true;
    }
    const std::string text(host);
    in_addr ipv4 {};
    if (::inet_pton(AF_INET, text.c_str(), &ipv4) == 1) {
        return (ntohl(ipv4.s_addr) >> 24) == 127;
    }
    in6_addr ipv6 {};
    if (::inet_pton(AF_INET6, text.c_str(), &ipv6) == 1) {
        return std::memcmp(&ipv6, &in6addr_loopback, sizeof ipv6) == 0;
    }
    return false;
}

bool TransportSecurity::allowsPlainHTTP(const URL& url) {
    return url.scheme() == "http" && url.host() && isLoopbackHost(*url.host());
}

bool TransportSecurity::isSameOrigin(const URL& from, const URL& to) {
    return from.scheme() == to.scheme() && from.host() && to.host() &&
           equalsIgnoringCase(*from.host(), *to.host()) && from.portOrDefault() == to.portOrDefault();
}

}  // namespace platform
