#pragma once

#include <cstdint>
#include <functional>

namespace lumaro {

// The random source of the deal: uniformly random 32-bit numbers. By default it is seeded from the
// system's entropy. Tests inject their own source; the environment variable LUMARO_DEAL_SEED (a
// decimal number, read at launch) seeds a fixed generator instead, so that the headless demo
// script knows where the pairs lie. It is a test aid only and changes nothing else.
class DealRandom {
public:
    using Source = std::function<std::uint32_t()>;

    static std::uint32_t next();
    // Replaces the source; none restores the default.
    static void setSource(Source source);
    // A fixed generator seeded with `seed` (std::mt19937, the same sequence on every system).
    static void seed(std::uint32_t seed);
    // Seeds from LUMARO_DEAL_SEED when it holds a number; otherwise leaves the source as it is.
    static void seedFromEnvironment();

    DealRandom() = delete;
};

}  // namespace lumaro
