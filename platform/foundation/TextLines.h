#pragma once

#include <string_view>

namespace platform {

// Reads a text line by line, split at line feeds and numbered from 1. Text that ends with a line
// feed has an empty last line after it; an empty text is one empty line.
class TextLines {
public:
    explicit TextLines(std::string_view text) : m_text(text) {}

    // The next line (without its feed), or false when there is none left.
    bool next(std::string_view& line) {
        if (m_start > m_text.size()) {
            return false;
        }
        std::size_t end = m_text.find('\n', m_start);
        if (end == std::string_view::npos) {
            end = m_text.size();
        }
        line = m_text.substr(m_start, end - m_start);
        m_start = end + 1;
        ++m_number;
        return true;
    }
    // The number of the line that next() gave last.
    int number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_start { 0 };
    int m_number { 0 };
};

}  // namespace platform
