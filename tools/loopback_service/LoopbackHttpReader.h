#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tools/loopback_service/LoopbackRequest.h"

namespace lumaro::testing {

// Reads HTTP/1.x requests from one connection, strictly (RFC 9112): CRLF line ends only, one blank
// between the request line's three items, no folded or malformed header lines, one Host for
// HTTP/1.1, a body only by one Content-Length (a transfer coding is refused). "Expect:
// 100-continue" is answered before the body is read.
class LoopbackHttpReader {
public:
    // Bytes read into the buffer: 0 when the peer closed, negative on error.
    using ReadFunction = std::function<long(char* buffer, std::size_t size)>;
    using WriteFunction = std::function<bool(std::string_view bytes)>;

    struct Limits {
        std::size_t maxHeadBytes { 64 * 1024 };
        std::size_t maxBodyBytes { 512u * 1024 * 1024 };
    };

    enum class Outcome { Request, Closed, Malformed };
    struct Result {
        Outcome outcome { Outcome::Closed };
        // Well-formed, or (Malformed) as far as it was read, with protocolError saying why.
        LoopbackRequest request;
        // The status to answer a malformed request with (400, 413, 417, 431, 501 or 505).
        int status { 0 };
    };

    LoopbackHttpReader(ReadFunction read, WriteFunction write);
    LoopbackHttpReader(ReadFunction read, WriteFunction write, Limits limits);

    // The next request of the connection.
    Result next();

private:
    enum class LineStatus { Line, Closed, Malformed };
    LineStatus readLine(std::string& line, std::size_t& headBytes, std::string& error);
    bool fill();

    ReadFunction m_read;
    WriteFunction m_write;
    Limits m_limits;
    std::string m_buffer;
};

}  // namespace lumaro::testing
