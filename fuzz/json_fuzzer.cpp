// JSON text: read, and what was read written back, read again and turned into a property-list value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using platform::Json;
    auto read = Json::read(platform::Data(bytes, bytes + size));
    if (!read) {
        return 0;
    }
    auto written = Json::writeCompact(read.value());
    if (written && !Json::read(written.value())) {
        std::abort();
    }
    (void)Json::toPlist(read.value());
    return 0;
}
