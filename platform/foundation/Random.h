#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// The system's random numbers: uniformly random 32-bit numbers for applications (a card deal, a
// shuffle). They come from the kernel's random source unless the program was started with
// `--random-seed N`, which makes them a fixed sequence (std::mt19937 seeded with N, the same on every
// machine), so that a script knows in advance what the application will draw. Identifiers (UUID)
// always take the kernel's bytes, whatever the seed. Callable from any thread.
class Random {
public:
    using Source = std::function<std::uint32_t()>;

    static std::uint32_t uniform32();

    // From now on, uniform32() gives the fixed sequence of `seed`.
    static void seed(std::uint32_t seed);
    // Replaces the numbers with `source` (tests); none goes back to the kernel's random source.
    static void setSource(Source source);

    // Fills `size` bytes from the kernel's random source (never from a seed or a test's source).
    static void fillFromKernel(std::uint8_t* out, std::size_t size);

    Random() = delete;
};

}  // namespace platform
