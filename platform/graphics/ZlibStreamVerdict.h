#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

// zlib's verdict on a stream (`zlib_stream_check::takenByZlib`), reached beside the caller's own work
// with the stream: a large stream is checked on a global queue's thread when the process may use more
// than one processor. A check that no thread has begun when the caller asks for the verdict is done by
// the caller itself, so that it never waits for a busy queue. The stream must outlive the object, which
// has the verdict before it goes away.
class ZlibStreamVerdict {
public:
    // From this many bytes on, the check runs beside the caller.
    static constexpr std::size_t checkedAsideFrom = std::size_t { 16 } * 1024;

    ZlibStreamVerdict(std::span<const std::uint8_t> stream, std::size_t size);
    ~ZlibStreamVerdict();
    ZlibStreamVerdict(const ZlibStreamVerdict&) = delete;
    ZlibStreamVerdict& operator=(const ZlibStreamVerdict&) = delete;

    // Whether the check was handed to another thread (else taken() checks on the caller's).
    bool startedAside() const { return m_aside != nullptr; }
    // The verdict: waits for the check under way, or checks now.
    bool taken();

private:
    struct Aside;
    std::span<const std::uint8_t> m_stream;
    std::size_t m_size;
    std::shared_ptr<Aside> m_aside;
    std::optional<bool> m_taken;
};

}  // namespace platform
