// Interface files: any text parses to a file or to an error naming the line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/InterfaceParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    (void)platform::InterfaceParser::parse(text, "fuzzed.ui");
    return 0;
}
