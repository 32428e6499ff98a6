/*
 * Wraps an ICU regular expression compiled from a UTF-8 pattern and runs three queries on it.
 * create() opens the pattern as UText and compiles it, case-insensitive when asked, and hands the
 * handle to a Compiled that closes it on destruction. Each query takes the Compiled's mutex,
 * attaches the caller's text through an InputText guard, asks ICU, and lets the guard detach and
 * close the text before the lock is released, since the guard is declared after the lock. Because
 * the text is opened as UTF-8, ICU's indexes come back as byte offsets into the caller's string.
 */
#include "platform/foundation/Regex.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <mutex>

namespace platform {

// ICU's compiled expression also holds the state of the current match, so calls take turns on it.
struct Regex::Compiled {
    URegularExpression* expression { nullptr };
    std::mutex mutex;

    ~Compiled() { uregex_close(expression); }
};

namespace {

// Opens `text` as ICU text (native indexes are UTF-8 byte offsets) and sets it as the expression's input.
// The guard closes the text after the expression has let go of it.
class InputText {
public:
    InputText(URegularExpression* expression, std::string_view text) : m_expression(expression) {
        UErrorCode status = U_ZERO_ERROR;
        m_text = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        // On failure m_text stays null, so ok() is false and the destructor does nothing.
        if (U_FAILURE(status)) {
            m_text = nullptr;
            return;
        }
        uregex_setUText(m_expression, m_text, &status);
        m_ok = U_SUCCESS(status);
    }
    ~InputText() {
        if (m_text != nullptr) {
            UErrorCode status = U_ZERO_ERROR;
            // Setting an empty input detaches m_text from the expression before it is closed, so
            // the expression never points at closed text.
            uregex_setText(m_expression, u"", 0, &status);
            utext_close(m_text);
        }
    }
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    bool ok() const { return m_ok; }

private:
    URegularExpression* m_expression;
    UText* m_text { nullptr };
    bool m_ok { false };
};

}  // namespace

Regex::Regex(std::string pattern, std::unique_ptr<Compiled> compiled)
    : m_pattern(std::move(pattern)), m_compiled(std::move(compiled)) {}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Regex> Regex::create(std::string_view pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    UText* patternText =
        utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    URegularExpression* expression =
        uregex_openUText(patternText, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, &parseError, &status);
    // The pattern text is closed before the result is checked, so both the success and the failure
    // path let it go.
    utext_close(patternText);
    if (U_FAILURE(status) || expression == nullptr) {
        uregex_close(expression);
        return std::nullopt;
    }
    auto compiled = std::make_unique<Compiled>();
    compiled->expression = expression;
    // The pattern is copied, so pattern() stays valid after the caller's view is gone.
    return Regex(std::string(pattern), std::move(compiled));
}

bool Regex::matchesWhole(std::string_view text) const {
    std::lock_guard lock(m_compiled->mutex);
    InputText input(m_compiled->expression, text);
    if (!input.ok()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // uregex_matches64 from index 0 succeeds only if the whole input matches, not just a prefix of
    // it.
    const UBool matched = uregex_matches64(m_compiled->expression, 0, &status);
    return U_SUCCESS(status) && matched;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    std::lock_guard lock(m_compiled->mutex);
    InputText input(m_compiled->expression, text);
    if (!input.ok()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Setting the input resets the search, so this finds the first match from the text's start.
    if (!uregex_findNext(m_compiled->expression, &status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    const int64_t start = uregex_start64(m_compiled->expression, 0, &status);
    const int64_t end = uregex_end64(m_compiled->expression, 0, &status);
    // The end is checked against text.size() so that substr below stays inside the text.
    if (U_FAILURE(status) || start < 0 || end < start || static_cast<std::size_t>(end) > text.size()) {
        return std::nullopt;
    }
    Match match;
    match.offset = static_cast<std::size_t>(start);
    match.length = static_cast<std::size_t>(end - start);
    match.text = std::string(text.substr(match.offset, match.length));
    return match;
}

std::size_t Regex::numberOfMatches(std::string_view text) const {
    std::lock_guard lock(m_compiled->mutex);
    InputText input(m_compiled->expression, text);
    if (!input.ok()) {
        return 0;
    }
    std::size_t count = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Each findNext resumes after the previous match; a failure in the middle stops the count and
    // returns what was found so far.
    while (uregex_findNext(m_compiled->expression, &status) && U_SUCCESS(status)) {
        ++count;
    }
    return count;
}

}  // namespace platform
