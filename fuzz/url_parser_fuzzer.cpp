// URL text: whatever the plain parser reads must give exactly the parts that the transfer library's parser
// gives; any difference is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/LibraryURLParser.h"
#include "platform/net/PlainURLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const auto plain = platform::PlainURLParser::parse(text);
    if (!plain) {
        return 0;
    }
    // The library reads up to the first NUL, which the plain parser never accepts.
    const auto library = platform::LibraryURLParser::parse(text);
    if (!library || *library != *plain) {
        std::abort();
    }
    return 0;
}
