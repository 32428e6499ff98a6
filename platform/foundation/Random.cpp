/*
 * Hands out 32-bit random numbers from one process-wide source slot. When seed() or setSource()
 * has filled the slot, uniform32() calls that source under the slot's mutex; otherwise it takes
 * four bytes from fillFromKernel(), outside the lock. fillFromKernel() asks getrandom until the
 * buffer is full and fills any remainder from std::random_device.
 */
#include "platform/foundation/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <random>
#include <utility>

namespace platform {

namespace {

struct SourceSlot {
    std::mutex mutex;
    Random::Source source;
};

SourceSlot& slot() {
    static SourceSlot current;
    return current;
}

}  // namespace

std::uint32_t Random::uniform32() {
    {
        auto& current = slot();
        std::lock_guard lock(current.mutex);
        if (current.source) {
            return current.source();
        }
    }
    std::uint32_t value = 0;
    fillFromKernel(reinterpret_cast<std::uint8_t*>(&value), sizeof value);
    return value;
}

void Random::seed(std::uint32_t seed) {
    auto generator = std::make_shared<std::mt19937>(seed);
    // The generator sits behind a shared_ptr because std::function copies its callable, so every
    // copy of the source advances one sequence instead of a private one.
    setSource([generator] { return static_cast<std::uint32_t>((*generator)()); });
}

void Random::setSource(Source source) {
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    current.source = std::move(source);
}

void Random::fillFromKernel(std::uint8_t* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // A short read or an EINTR just asks again for the rest; any other error stops asking the
        // kernel.
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled < size) {
        // getrandom is missing or refused: the library's non-deterministic source.
        std::random_device device;
        for (; filled < size; ++filled) {
            out[filled] = static_cast<std::uint8_t>(device());
        }
    }
}

}  // namespace platform
