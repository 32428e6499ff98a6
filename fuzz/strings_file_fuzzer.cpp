// .strings tables in any encoding and any state of damage.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/StringsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    (void)platform::StringsFile::parse(std::span<const std::uint8_t>(bytes, size));
    return 0;
}
