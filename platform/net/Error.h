#pragma once

#include <string>

namespace platform {

// An error value as the platform's error objects carry it: a domain, a code within that domain, and
// the text meant for people. Transport errors of URL sessions use the URL error domain (URLError.h);
// clients make errors of their own domains with the same type.
struct Error {
    std::string domain;
    long code { 0 };
    std::string localizedDescription;
    // The address of the request that failed, for errors of a URL session; empty otherwise.
    std::string failingURLString;

    bool operator==(const Error&) const = default;
};

}  // namespace platform
