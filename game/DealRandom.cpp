/*
 * Supplies the deal's 32-bit random numbers from one process-wide, replaceable source. next calls
 * the installed function when there is one; otherwise it draws from a std::mt19937 that is created
 * on first use and seeded once from std::random_device. seed installs a function over its own
 * generator. seedFromEnvironment installs one only when LUMARO_DEAL_SEED parses fully as an
 * unsigned decimal, so it has to run before the draws that should repeat.
 */
#include "game/DealRandom.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#include "platform/foundation/Log.h"

namespace lumaro {

namespace {

DealRandom::Source& source() {
    // A function-local static is built on first use, so it never depends on static initialisation
    // order; it stays empty until setSource or seed fills it.
    static DealRandom::Source current;
    return current;
}

std::uint32_t systemRandom() {
    static std::mt19937 generator { std::random_device {}() };
    return static_cast<std::uint32_t>(generator());
}

}  // namespace

std::uint32_t DealRandom::next() {
    return source() ? source()() : systemRandom();
}

void DealRandom::setSource(Source newSource) {
    source() = std::move(newSource);
}

void DealRandom::seed(std::uint32_t value) {
    // The generator sits behind a shared_ptr, so every copy of the stored std::function advances
    // one shared sequence.
    auto generator = std::make_shared<std::mt19937>(value);
    setSource([generator] { return static_cast<std::uint32_t>((*generator)()); });
}

void DealRandom::seedFromEnvironment() {
    const char* text = std::getenv("LUMARO_DEAL_SEED");  // NOLINT(concurrency-mt-unsafe): read at launch
    if (!text || !*text) {
        return;
    }
    std::uint32_t value = 0;
    const char* end = text + std::strlen(text);
    auto [last, error] = std::from_chars(text, end, value);
    // Rejects overflow past uint32_t, a missing leading digit and trailing text: for "42x" parsing
    // stops at 'x', so last differs from end.
    if (error != std::errc() || last != end) {
        platform::log::line("LUMARO_DEAL_SEED is not a number; the deal stays random");
        return;
    }
    platform::log::line("LUMARO_DEAL_SEED: the deal is seeded (test aid)");
    seed(value);
}

}  // namespace lumaro
