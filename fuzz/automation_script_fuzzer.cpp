// Automation scripts: any text parses to steps or to an error naming the line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/automation/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    (void)platform::Script::parse(text, "fuzzed.txt");
    return 0;
}
