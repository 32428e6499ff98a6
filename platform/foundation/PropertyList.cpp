/*
 * Converts between PlistValue trees and libplist nodes, and has libplist parse and serialize the
 * nodes. Writing goes from write through toNode, which checks each value against the format's
 * limits while building nodes, to plist_to_xml or plist_to_bin; reading goes from read through
 * plist_from_memory to fromNode, which walks the nodes back into values. Both walks count depth
 * against kMaxDepth and stop at the first failing value, freeing what was built through the Node
 * owner. Dates are read through exactSecondsSince2001 so that their fractions survive.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/BinaryPlistKeyScan.h"
#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

using Code = FoundationError::Code;

// Seconds from 1970-01-01 to 2001-01-01, where property-list dates count from.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
// Deeper nesting than this is refused, so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 512;

// unique_ptr calls the deleter only for a non-null node, so an empty Node frees nothing.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

FoundationError invalid(const std::string& message) {
    return FoundationError { Code::InvalidPropertyList, message, 0 };
}

FoundationError unwritable(const std::string& message) {
    return FoundationError { Code::PropertyListWriteFailed, message, 0 };
}

// Walks lead and continuation bytes, rebuilding each code point. E.g. E2 82 AC: lead E2 gives
// length 3 and point 2, then 82 and AC make 0x20AC, at least 0x800, so it passes.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            point = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            point = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            point = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: a point below the smallest for its length is an overlong
        // form, e.g. C0 80 decodes to 0 and fails; surrogates and points past 0x10FFFF fail too.
        static constexpr std::uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

Outcome<void> checkText(const std::string& text, const char* what) {
    // The text reaches the library as a C string, so a NUL would silently cut it short.
    if (text.find('\0') != std::string::npos) {
        return unwritable(std::string("A property-list ") + what + " cannot hold a NUL character");
    }
    if (!isValidUtf8(text)) {
        return unwritable(std::string("A property-list ") + what + " is not valid UTF-8");
    }
    return {};
}

Outcome<Node> toNode(const PlistValue& value, int depth) {
    // Each container passes depth + 1 to its items and the root is 0, so a value at depth 513 is
    // refused.
    if (depth > kMaxDepth) {
        return unwritable("The property list is nested too deeply");
    }
    switch (value.type()) {
        case PlistValue::Type::Boolean:
            return Node(plist_new_bool(*value.boolean() ? 1 : 0));
        // -1 is stored as the unsigned 0xFFFFFFFFFFFFFFFF; fromNode casts it back, so every 64-bit
        // value round-trips.
        case PlistValue::Type::Integer:
            // The library keeps every integer as 64 bits and writes negative ones as such.
            return Node(plist_new_uint(static_cast<std::uint64_t>(*value.integer())));
        case PlistValue::Type::Real: {
            double real = *value.real();
            if (!std::isfinite(real)) {
                return unwritable("A property-list real must be finite");
            }
            return Node(plist_new_real(real));
        }
        case PlistValue::Type::String: {
            if (auto checked = checkText(*value.string(), "string"); !checked) {
                return checked.error();
            }
            // Checked first, so c_str() hands the library the whole string.
            return Node(plist_new_string(value.string()->c_str()));
        }
        case PlistValue::Type::Data: {
            const Data& bytes = *value.data();
            return Node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case PlistValue::Type::Date: {
            // Shifts the epoch to 2001, e.g. 978307200.25 gives 0.25 seconds.
            double since2001 = value.date()->secondsSince1970 - kSecondsFrom1970To2001;
            if (!std::isfinite(since2001)) {
                return unwritable("A property-list date must be finite");
            }
            // Splits by floor into whole seconds and rounded microseconds, so the microseconds are
            // never negative: -0.5 becomes -1 second and 500000 microseconds.
            double seconds = std::floor(since2001);
            auto micro = std::llround((since2001 - seconds) * 1e6);
            // Rounding can reach a full second, e.g. 10.9999996 gives 10 and 1000000, which
            // carries to 11 and 0.
            if (micro >= 1000000) {
                seconds += 1;
                micro -= 1000000;
            }
            // Checked after the carry, so a value that rounds over the 32-bit edge is refused.
            if (seconds < std::numeric_limits<std::int32_t>::min() ||
                seconds > std::numeric_limits<std::int32_t>::max()) {
                return unwritable("A property-list date lies outside the years 1932 to 2069");
            }
            return Node(plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(micro)));
        }
        case PlistValue::Type::Array: {
            // An early return destroys `array`, and with it the children already appended.
            Node array(plist_new_array());
            for (const auto& item : *value.array()) {
                auto child = toNode(item, depth + 1);
                if (!child) {
                    return child.error();
                }
                // release() passes ownership of the child to the array.
                plist_array_append_item(array.get(), std::move(child).value().release());
            }
            return array;
        }
        case PlistValue::Type::Dictionary: {
            Node dictionary(plist_new_dict());
            // std::map hands the keys over in sorted order, each key once.
            for (const auto& [key, item] : *value.dictionary()) {
                if (auto checked = checkText(key, "dictionary key"); !checked) {
                    return checked.error();
                }
                auto child = toNode(item, depth + 1);
                if (!child) {
                    return child.error();
                }
                // checkText above ensures c_str() carries the whole key.
                plist_dict_set_item(dictionary.get(), key.c_str(), std::move(child).value().release());
            }
            return dictionary;
        }
    }
    // Reached only if the type is none of the enum's values.
    return unwritable("Unknown property-list value");
}

// The seconds from 2001 a date node holds. The library answers a date only as whole seconds and
// microseconds cut toward zero, which drops a microsecond from most fractions and the sign of a date
// within the second before 2001; its binary form keeps the number itself, as a big-endian double right
// after the eight-byte header when the date is the only object.
std::optional<double> exactSecondsSince2001(void* date) {
    // The lone date is the first object after the header, so its marker byte sits at offset 8 and
    // its eight-byte double follows.
    constexpr std::size_t kHeader = 8;
    constexpr std::uint8_t kDateMarker = 0x33;
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(date, &bytes, &length);
    // Frees the serialized bytes on every return path.
    std::unique_ptr<char, decltype(&plist_to_bin_free)> owned(bytes, &plist_to_bin_free);
    // Too short, missing or not a date: the caller reports the date as unreadable.
    if (!bytes || length < kHeader + 1 + sizeof(double) ||
        static_cast<std::uint8_t>(bytes[kHeader]) != kDateMarker) {
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    // Assembles the double's bits most significant byte first, as the big-endian form stores them.
    for (std::size_t i = 0; i < sizeof(double); ++i) {
        bits = (bits << 8) | static_cast<std::uint8_t>(bytes[kHeader + 1 + i]);
    }
    return std::bit_cast<double>(bits);
}

// Mirrors toNode with the same depth count; a failing item is returned as is, so its error reaches
// read() unchanged.
Outcome<PlistValue> fromNode(void* node, int depth) {
    if (depth > kMaxDepth) {
        return invalid("The property list is nested too deeply");
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return PlistValue(flag != 0);
        }
        case PLIST_UINT: {
            std::uint64_t number = 0;
            plist_get_uint_val(node, &number);
            // Reverses the unsigned cast made in toNode; values above the int64 range read as
            // negative.
            return PlistValue(static_cast<std::int64_t>(number));
        }
        case PLIST_REAL: {
            double real = 0;
            plist_get_real_val(node, &real);
            return PlistValue(real);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // Uses the reported length rather than a NUL search; a null pointer reads as an empty
            // string.
            return PlistValue(std::string(text ? text : "", text ? length : 0));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
            // A null pointer reads as empty data.
            return PlistValue(bytes ? Data(begin, begin + length) : Data {});
        }
        case PLIST_DATE: {
            auto since2001 = exactSecondsSince2001(node);
            // A date whose exact value cannot be read, or that is not finite, is refused rather
            // than approximated from the library's truncated getter.
            if (!since2001 || !std::isfinite(*since2001)) {
                return invalid("The property list holds a date that is not a number");
            }
            // The same floor-and-round split as on writing, so a written date reads back equal:
            // e.g. 0.25 seconds from 2001 gives 978307200.25.
            double seconds = std::floor(*since2001);
            auto micro = std::llround((*since2001 - seconds) * 1e6);
            if (micro >= 1000000) {
                seconds += 1;
                micro -= 1000000;
            }
            return PlistValue(Date { kSecondsFrom1970To2001 + seconds + static_cast<double>(micro) / 1e6 });
        }
        case PLIST_ARRAY: {
            PlistArray array;
            // Reserved from the library's count; items are converted in index order.
            std::uint32_t count = plist_array_get_size(node);
            array.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto item = fromNode(plist_array_get_item(node, i), depth + 1);
                if (!item) {
                    return item;
                }
                array.push_back(std::move(item).value());
            }
            return PlistValue(std::move(array));
        }
        case PLIST_DICT: {
            PlistDictionary dictionary;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            // The iterator and each key are owned here and freed with std::free on every path.
            std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                std::unique_ptr<char, decltype(&std::free)> ownedKey(key, &std::free);
                // A null item marks the end; the key of that last call is still freed.
                if (!item) {
                    break;
                }
                auto converted = fromNode(item, depth + 1);
                if (!converted) {
                    return converted;
                }
                // A repeated key keeps the later item; a null key becomes the empty string.
                dictionary.insert_or_assign(key ? std::string(key) : std::string(),
                                            std::move(converted).value());
            }
            return PlistValue(std::move(dictionary));
        }
        // Bare keys, UIDs and empty nodes have no PlistValue counterpart and fall through to the
        // error.
        case PLIST_KEY:
        case PLIST_UID:
        case PLIST_NONE:
            break;
    }
    return invalid("The property list holds a value of an unsupported type");
}

}  // namespace

Outcome<PlistValue> PropertyList::read(const Data& bytes) {
    if (bytes.empty()) {
        return invalid("The property list is empty");
    }
    // The library takes the length as 32 bits, so larger input would be cut short.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return invalid("The property list is too large");
    }
    constexpr std::string_view kBinaryMagic = "bplist";
    // fromNode builds each key as std::string from a C string, which would stop at a NUL, so
    // binary input is scanned for such keys before parsing.
    if (bytes.size() >= kBinaryMagic.size() &&
        std::equal(kBinaryMagic.begin(), kBinaryMagic.end(), bytes.begin()) &&
        BinaryPlistKeyScan::findsKeyWithNul(bytes)) {
        return invalid("A dictionary key of the property list holds a NUL character");
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                      &root);
    // Owns the tree from here, so it is freed on every return below.
    Node owned(root);
    if (!root) {
        return invalid("The data is not a valid property list");
    }
    return fromNode(root, 0);
}

Outcome<PlistValue> PropertyList::readFile(const std::filesystem::path& path) {
    auto bytes = FileManager::defaultManager().contents(path);
    if (!bytes) {
        return bytes.error();
    }
    auto value = read(bytes.value());
    if (!value) {
        // Keeps the error code and adds the path to the message.
        return FoundationError { value.error().code, value.error().message + ": \"" + path.string() + "\"",
                                 0 };
    }
    return value;
}

Outcome<Data> PropertyList::write(const PlistValue& value, Format format) {
    // A value the format cannot hold fails here, before any serializing.
    auto root = toNode(value, 0);
    if (!root) {
        return root.error();
    }
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == Format::Xml) {
        plist_to_xml(root.value().get(), &bytes, &length);
    } else {
        plist_to_bin(root.value().get(), &bytes, &length);
    }
    // A null buffer means the library produced nothing.
    if (!bytes) {
        return unwritable("The property list could not be serialized");
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
    Data data(begin, begin + length);
    // Freed with the call matching the format that produced it.
    if (format == Format::Xml) {
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin_free(bytes);
    }
    return data;
}

Outcome<void> PropertyList::writeFile(const PlistValue& value,
                                      const std::filesystem::path& path,
                                      mode_t mode,
                                      Format format) {
    // A value that cannot be serialized fails before the file is touched.
    auto data = write(value, format);
    if (!data) {
        return data.error();
    }
    return FileManager::defaultManager().createFile(path, data.value(), mode);
}

}  // namespace platform
