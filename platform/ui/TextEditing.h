#pragma once

#include <string>

namespace platform::text_editing {

// `text` without its last character (a whole UTF-8 sequence); empty text stays empty.
inline std::string withoutLastCharacter(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::size_t end = text.size() - 1;
    // Step back over continuation bytes (10xxxxxx) to the start of the last character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace platform::text_editing
