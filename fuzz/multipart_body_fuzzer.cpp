// The loopback service's multipart reader: the first line is the Content-Type value, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/loopback_service/LoopbackMultipartParser.h"

// The first line feed ends the content type and the rest is the body; an input without one is all
// content type, with an empty body, since substr to npos takes everything.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using lumaro::testing::LoopbackMultipartParser;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const auto newline = input.find('\n');
    const std::string_view contentType = input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    std::string error;
    // The parser runs even when no boundary can be read from the content type (the error text is
    // not checked), with the fixed boundary "fuzz", so every body reaches it.
    const auto boundary = LoopbackMultipartParser::boundary(contentType, error);
    (void)LoopbackMultipartParser::parse(body, boundary ? *boundary : std::string_view("fuzz"));
    return 0;
}
