#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PlistValue.h"

namespace platform {

// Property-list serialization: XML and binary property lists to and from PlistValue.
//
// Limits of the format as written here: dates keep whole microseconds and lie within 2^31 seconds
// of 2001-01-01 (1932 to 2069); XML keeps dates to the whole second; reals are finite; strings and
// dictionary keys are UTF-8 without NUL characters. A value outside those limits is refused on
// writing rather than silently changed.
class PropertyList {
public:
    enum class Format { Xml, Binary };

    // Reads an XML or a binary property list (told apart by their first bytes). Unreadable or
    // malformed bytes answer an InvalidPropertyList error.
    static Outcome<PlistValue> read(const Data& bytes);
    // Reads a property-list file; a missing or unreadable file answers a File error, a malformed one
    // an InvalidPropertyList error.
    static Outcome<PlistValue> readFile(const std::filesystem::path& path);

    // Serializes a value (XML unless asked otherwise).
    static Outcome<Data> write(const PlistValue& value, Format format = Format::Xml);
    // Serializes a value and writes the file atomically (FileManager::createFile): a temporary file
    // in the same directory, flushed to disk, then renamed over `path`.
    static Outcome<void> writeFile(const PlistValue& value,
                                   const std::filesystem::path& path,
                                   mode_t mode = 0644,
                                   Format format = Format::Xml);

    PropertyList() = delete;
};

}  // namespace platform
