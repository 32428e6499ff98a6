// Property lists as a damaged disk or an attacker would hand them over: reading must answer a value
// or an error, never stop the process; what was read must also write in both formats and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using platform::PropertyList;
    auto read = PropertyList::read(platform::Data(bytes, bytes + size));
    if (!read) {
        return 0;
    }
    for (auto format : { PropertyList::Format::Xml, PropertyList::Format::Binary }) {
        auto written = PropertyList::write(read.value(), format);
        // A value the reader took but the format cannot hold (a NUL in a string) is refused on writing.
        if (written && !PropertyList::read(written.value())) {
            std::abort();
        }
    }
    return 0;
}
