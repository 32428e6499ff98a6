/*
 * Stores URL, cache policy and time-out; method, headers, body and pipelining keep their member
 * defaults.
 */
#include "platform/net/URLRequest.h"

namespace platform {

URLRequest::URLRequest(URL url, CachePolicy cachePolicy, TimeInterval timeoutInterval)
    : m_url(std::move(url)), m_timeoutInterval(timeoutInterval), m_cachePolicy(cachePolicy) {}

}  // namespace platform
