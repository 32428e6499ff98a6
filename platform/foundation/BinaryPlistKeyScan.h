#pragma once

#include "platform/foundation/PlistValue.h"

namespace platform {

// Looks through the bytes of a binary property list, before the property-list library parses them,
// for a dictionary whose key holds a NUL character: the library takes such a key in but cannot hand it
// back without stopping the process, so the reader refuses the whole list instead. Every dictionary in
// the object table is looked at, reachable or not; anything else malformed is left for the parser to
// refuse.
class BinaryPlistKeyScan {
public:
    static bool findsKeyWithNul(const Data& bytes);

    BinaryPlistKeyScan() = delete;
};

}  // namespace platform
