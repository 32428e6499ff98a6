/*
 * Parses HTTP/1.x requests one at a time from a connection given as read and write callbacks,
 * keeping bytes read past one request in m_buffer for the next. next() reads the request line and
 * header lines through readLine, which checks line endings and the head size limit and calls fill
 * for more bytes; it then checks the headers, answers "Expect: 100-continue" and collects exactly
 * Content-Length body bytes. Each failure returns a Malformed result holding the request as far as
 * it was read, the error text and the status to answer with.
 */
#include "tools/loopback_service/LoopbackHttpReader.h"

#include <algorithm>
#include <cctype>

#include "tools/loopback_service/LoopbackHttpText.h"

namespace lumaro::testing {

namespace {

using http_text::isToken;
using http_text::lowercased;
using http_text::trimmed;

// Stores the reason on the request and packs it with Outcome::Malformed and the chosen status.
LoopbackHttpReader::Result malformed(LoopbackRequest request, int status, std::string error) {
    request.protocolError = std::move(error);
    return LoopbackHttpReader::Result { LoopbackHttpReader::Outcome::Malformed, std::move(request), status };
}

}  // namespace

LoopbackHttpReader::LoopbackHttpReader(ReadFunction read, WriteFunction write)
    : LoopbackHttpReader(std::move(read), std::move(write), Limits {}) {}

LoopbackHttpReader::LoopbackHttpReader(ReadFunction read, WriteFunction write, Limits limits)
    : m_read(std::move(read)), m_write(std::move(write)), m_limits(limits) {}

// Reads at most 16 KiB at a time; a close (0) and an error (negative) both give false.
bool LoopbackHttpReader::fill() {
    char chunk[16 * 1024];
    const long count = m_read(chunk, sizeof chunk);
    if (count <= 0) {
        return false;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(count));
    return true;
}

// headBytes sums every head byte taken so far for this request, CRLF included, and is checked
// against maxHeadBytes at each line.
LoopbackHttpReader::LineStatus LoopbackHttpReader::readLine(std::string& line,
                                                            std::size_t& headBytes,
                                                            std::string& error) {
    while (true) {
        const auto newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            headBytes += newline + 1;
            if (headBytes > m_limits.maxHeadBytes) {
                error = "the request head is longer than " + std::to_string(m_limits.maxHeadBytes) + " bytes";
                return LineStatus::Malformed;
            }
            // newline == 0 means the buffer starts with a bare LF, so there is no CR to check.
            if (newline == 0 || m_buffer[newline - 1] != '\r') {
                error = "a line ends with a bare LF";
                return LineStatus::Malformed;
            }
            // The line excludes its CR and LF; the buffer drops everything through the LF.
            line = m_buffer.substr(0, newline - 1);
            m_buffer.erase(0, newline + 1);
            if (line.find('\r') != std::string::npos) {
                error = "a line holds a bare CR";
                return LineStatus::Malformed;
            }
            return LineStatus::Line;
        }
        // Without a full line yet, the limit is checked before reading more, so an endless line
        // cannot grow the buffer past the limit plus one read.
        if (headBytes + m_buffer.size() > m_limits.maxHeadBytes) {
            error = "the request head is longer than " + std::to_string(m_limits.maxHeadBytes) + " bytes";
            return LineStatus::Malformed;
        }
        if (!fill()) {
            // A connection ending before any byte of a request is a normal close, not an error.
            if (headBytes == 0 && m_buffer.empty()) {
                return LineStatus::Closed;
            }
            error = "the connection ended inside the request head";
            return LineStatus::Malformed;
        }
    }
}

LoopbackHttpReader::Result LoopbackHttpReader::next() {
    LoopbackRequest request;
    std::size_t headBytes = 0;
    std::string line;
    std::string error;

    // Empty lines before a request line are allowed (and skipped).
    do {
        switch (readLine(line, headBytes, error)) {
            case LineStatus::Closed:
                return Result {};
            case LineStatus::Malformed:
                // 431 when the head limit was passed, otherwise 400.
                return malformed(std::move(request), headBytes > m_limits.maxHeadBytes ? 431 : 400, error);
            case LineStatus::Line:
                break;
        }
        if (line.empty()) {
            // Leading blank lines do not count toward the head limit, and a close after them still
            // reads as Closed.
            headBytes = 0;
        }
    } while (line.empty());

    // The request line.
    const auto firstBlank = line.find(' ');
    // Exactly two spaces: "GET /a HTTP/1.1" gives method GET, target /a and version HTTP/1.1,
    // while "GET /a b HTTP/1.1" has a third space and fails.
    const auto secondBlank =
        firstBlank == std::string::npos ? std::string::npos : line.find(' ', firstBlank + 1);
    if (secondBlank == std::string::npos || line.find(' ', secondBlank + 1) != std::string::npos) {
        return malformed(std::move(request), 400, "malformed request line \"" + line + "\"");
    }
    request.method = line.substr(0, firstBlank);
    request.target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    request.version = line.substr(secondBlank + 1);
    if (!isToken(request.method)) {
        return malformed(std::move(request), 400, "malformed method in \"" + line + "\"");
    }
    // Origin form ("/..."), "*" or an absolute form with "://"; a target such as "host:443" fails.
    // Only visible ASCII is allowed.
    const bool targetFormOk = !request.target.empty() && (request.target[0] == '/' || request.target == "*" ||
                                                          request.target.find("://") != std::string::npos);
    const bool targetCharactersOk = std::all_of(request.target.begin(), request.target.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    if (!targetFormOk || !targetCharactersOk) {
        return malformed(std::move(request), 400, "malformed request target in \"" + line + "\"");
    }
    // The query is dropped: "/a?b=1" gives path "/a".
    request.path = request.target.substr(0, request.target.find('?'));
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        // "HTTP/2.0" has the shape of a version and gets 505; "HTTP/10.0" or "HTTX/1.1" gets 400.
        const bool looksLikeHTTP = request.version.size() == 8 && request.version.rfind("HTTP/", 0) == 0 &&
                                   std::isdigit(static_cast<unsigned char>(request.version[5])) &&
                                   request.version[6] == '.' &&
                                   std::isdigit(static_cast<unsigned char>(request.version[7]));
        return malformed(std::move(request), looksLikeHTTP ? 505 : 400,
                         "unsupported version \"" + request.version + "\"");
    }

    // Header lines up to the empty line.
    while (true) {
        switch (readLine(line, headBytes, error)) {
            // A close inside the head is an error here, unlike before the request line.
            case LineStatus::Closed:
            case LineStatus::Malformed:
                return malformed(std::move(request), headBytes > m_limits.maxHeadBytes ? 431 : 400, error);
            case LineStatus::Line:
                break;
        }
        if (line.empty()) {
            break;
        }
        // Obsolete line folding, a continuation starting with a space or tab, is refused.
        if (line[0] == ' ' || line[0] == '\t') {
            return malformed(std::move(request), 400, "folded header line \"" + line + "\"");
        }
        const auto colon = line.find(':');
        // The field name before the colon must be a token, so "Host : x" fails on the space.
        if (colon == std::string::npos || !isToken(std::string_view(line).substr(0, colon))) {
            return malformed(std::move(request), 400, "malformed header line \"" + line + "\"");
        }
        // Spaces and tabs around the value are trimmed; tabs inside it are allowed, other control
        // characters and DEL are not.
        const std::string_view value = trimmed(std::string_view(line).substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && c != '\t') || u == 0x7f;
            })) {
            return malformed(std::move(request), 400, "control character in header line \"" + line + "\"");
        }
        // Headers keep their order, their names' case and any duplicates.
        request.headers.emplace_back(line.substr(0, colon), std::string(value));
    }

    // What the head says about the body.
    std::size_t hosts = 0;
    std::size_t lengths = 0;
    std::string lengthText;
    std::string expectation;
    for (const auto& [name, value] : request.headers) {
        // Names are compared without regard to case.
        const std::string key = lowercased(name);
        if (key == "host") {
            ++hosts;
        } else if (key == "content-length") {
            ++lengths;
            lengthText = value;
        } else if (key == "transfer-encoding") {
            // Any Transfer-Encoding is refused with 501, whatever its value.
            return malformed(std::move(request), 501,
                             "transfer codings are not accepted (Transfer-Encoding: " + value + ")");
        } else if (key == "expect") {
            // Only the last Expect header counts.
            expectation = lowercased(value);
        }
    }
    // HTTP/1.0 may carry any number of Host headers.
    if (request.version == "HTTP/1.1" && hosts != 1) {
        return malformed(std::move(request), 400,
                         hosts == 0 ? "no Host header" : "more than one Host header");
    }
    if (lengths > 1) {
        return malformed(std::move(request), 400, "more than one Content-Length header");
    }
    std::size_t length = 0;
    if (lengths == 1) {
        // At most 12 digits, so stoull cannot overflow; signs, spaces and an empty value fail.
        if (lengthText.empty() || lengthText.size() > 12 ||
            !std::all_of(lengthText.begin(), lengthText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return malformed(std::move(request), 400, "malformed Content-Length \"" + lengthText + "\"");
        }
        length = std::stoull(lengthText);
        // 413 is answered before any body byte is read.
        if (length > m_limits.maxBodyBytes) {
            return malformed(std::move(request), 413,
                             "the body is longer than " + std::to_string(m_limits.maxBodyBytes) + " bytes");
        }
    }
    if (!expectation.empty()) {
        if (expectation != "100-continue") {
            return malformed(std::move(request), 417, "unknown expectation \"" + expectation + "\"");
        }
        // Sent only when a body is expected and the client has not already begun sending it; the
        // write's result is not checked.
        if (request.version == "HTTP/1.1" && length > 0 && m_buffer.empty()) {
            m_write("HTTP/1.1 100 Continue\r\n\r\n");
        }
    }

    // Bytes past the body stay buffered as the start of the next request.
    while (m_buffer.size() < length) {
        if (!fill()) {
            // The partial body is kept on the request so the error shows how much arrived.
            request.body = std::move(m_buffer);
            m_buffer.clear();
            return malformed(std::move(request), 400,
                             "the connection ended after " + std::to_string(request.body.size()) + " of " +
                                 std::to_string(length) + " body bytes");
        }
    }
    request.body = m_buffer.substr(0, length);
    m_buffer.erase(0, length);
    return Result { Outcome::Request, std::move(request), 0 };
}

}  // namespace lumaro::testing
