#pragma once

#include <optional>
#include <string>

#include "tools/loopback_service/LoopbackRequest.h"

namespace lumaro::testing {

// What the loopback service answers to one request.
struct LoopbackReply {
    int status { 200 };
    // The Content-Type field; none sends the reply without one.
    std::optional<std::string> contentType { "application/json" };
    std::string body;
    // Seconds to wait before answering (or before closing, with closeWithoutReply).
    double delaySeconds { 0 };
    // Close the connection instead of answering.
    bool closeWithoutReply { false };
    // More header fields.
    HeaderList headers;

    static LoopbackReply json(int status, std::string body) {
        LoopbackReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }
};

}  // namespace lumaro::testing
