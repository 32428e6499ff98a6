/*
 * Names the facility behind each error code: file codes give "File", property-list codes
 * "PropertyList" and JSON codes "JSON".
 */
#include "platform/foundation/FoundationError.h"

namespace platform {

const char* FoundationError::domain() const {
    switch (code) {
        case Code::FileNotFound:
        case Code::FileExists:
        case Code::NotADirectory:
        case Code::FileReadFailed:
        case Code::FileWriteFailed:
            return "File";
        case Code::InvalidPropertyList:
        case Code::PropertyListWriteFailed:
            return "PropertyList";
        case Code::InvalidJson:
        case Code::JsonWriteFailed:
        case Code::JsonEncodeFailed:
        case Code::JsonDecodeFailed:
            return "JSON";
    }
    // Reached only by a value outside the enumerators, which is then reported as a file error.
    return "File";
}

}  // namespace platform
