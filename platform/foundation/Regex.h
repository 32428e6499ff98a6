#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A compiled regular expression with the platform's regular-expression syntax (ICU's). Texts and patterns
// are UTF-8; matching works on characters, so "." matches one "é" and [A-Z] never matches half of one.
// Offsets and lengths of matches count UTF-8 bytes of the searched text. Safe to use from several threads.
class Regex {
public:
    struct Match {
        std::size_t offset { 0 };  // bytes from the start of the text
        std::size_t length { 0 };  // bytes
        std::string text;
    };

    // None when the pattern does not compile.
    static std::optional<Regex> create(std::string_view pattern, bool caseInsensitive = false);

    // Whether the whole text matches, as a "SELF MATCHES" predicate asks.
    bool matchesWhole(std::string_view text) const;
    // The first match anywhere in the text.
    std::optional<Match> firstMatch(std::string_view text) const;
    // How many non-overlapping matches the text holds, searching from its start to its end.
    std::size_t numberOfMatches(std::string_view text) const;

    const std::string& pattern() const { return m_pattern; }

    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

private:
    struct Compiled;
    Regex(std::string pattern, std::unique_ptr<Compiled> compiled);

    std::string m_pattern;
    std::unique_ptr<Compiled> m_compiled;
};

}  // namespace platform
