/*
 * Converts the text of property values into typed values, answering nullopt rather than a default
 * when the text does not fit. Enumerated kinds go through lookup over a fixed table of names. List
 * kinds (rect, size, point, autoresizing, controlState) first split the text and then check every
 * piece, so one bad piece rejects the whole value. number underlies numbers, which underlies rect,
 * size and point, and font also uses number for its size. Matching is exact and case-sensitive,
 * and blanks are never trimmed.
 */
#include "platform/ui/InterfaceValues.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace platform::InterfaceValues {

namespace {

// A linear scan in table order that returns the first entry whose name equals the text exactly;
// any text not in the table gives nullopt.
template <typename T, std::size_t N>
std::optional<T> lookup(std::string_view text, const std::pair<std::string_view, T> (&table)[N]) {
    for (const auto& [name, value] : table) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

// Splits at `separator`, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // Empty pieces are kept so that callers reject them: "1,,2" gives three pieces, "1,2," gives
    // three with an empty last one, and "" gives one empty piece.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        pieces.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return pieces;
        }
        start = at + 1;
    }
}

}  // namespace

// from_chars does not accept a leading '+', so it is skipped here first. The whole text must be
// consumed, so "12px" and " 12" fail; out-of-range values fail through ec, and infinities and NaN,
// which from_chars can read, are refused by isfinite.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') {
        ++begin;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Unlike number, a leading '+' is not accepted, and a value outside int's range fails with
// result_out_of_range.
std::optional<int> integer(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> boolean(std::string_view text) {
    static constexpr std::pair<std::string_view, bool> table[] = {
        { "true", true }, { "false", false }, { "yes", true }, { "no", false }
    };
    return lookup(text, table);
}

// The piece count is checked before any parsing, so "0,0,60" fails at once for count 4; each piece
// then goes through number, so "1, 2" fails on the blank.
std::optional<std::vector<double>> numbers(std::string_view text, std::size_t count) {
    auto pieces = split(text, ',');
    if (pieces.size() != count) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (auto piece : pieces) {
        auto value = number(piece);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

std::optional<Rect> rect(std::string_view text) {
    auto v = numbers(text, 4);
    // Only width and height must be non-negative; the origin may be negative, so "-10,5,20,0" is a
    // valid rect with zero height.
    if (!v || (*v)[2] < 0 || (*v)[3] < 0) {
        return std::nullopt;
    }
    return Rect { (*v)[0], (*v)[1], (*v)[2], (*v)[3] };
}

std::optional<Size> size(std::string_view text) {
    auto v = numbers(text, 2);
    if (!v || (*v)[0] < 0 || (*v)[1] < 0) {
        return std::nullopt;
    }
    return Size { (*v)[0], (*v)[1] };
}

std::optional<Point> point(std::string_view text) {
    auto v = numbers(text, 2);
    if (!v) {
        return std::nullopt;
    }
    return Point { (*v)[0], (*v)[1] };
}

std::optional<Color> color(std::string_view text) {
    static constexpr std::pair<std::string_view, Color> names[] = {
        { "clear", Color::clearColor() },
        { "black", Color::blackColor() },
        { "white", Color::whiteColor() },
        { "gray", Color::grayColor() },
        { "lightGray", Color::lightGrayColor() },
        { "darkGray", Color::darkGrayColor() },
        { "red", Color::redColor() },
        { "green", Color::greenColor() },
        { "blue", Color::blueColor() },
        { "yellow", Color::yellowColor() },
        { "orange", Color::orangeColor() },
        { "systemBlue", Color::systemBlueColor() },
    };
    // Any text not starting with '#', including an empty one, is looked up by name, so "Red" fails
    // on its case.
    if (text.empty() || text.front() != '#') {
        return lookup(text, names);
    }
    auto hex = text.substr(1);
    // Only 6 or 8 hex digits are accepted, so the short form "#fff" fails.
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // Eight hex digits fit exactly in uint32_t; a stray character such as 'g' leaves ptr short of
    // the end and fails.
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (ec != std::errc() || ptr != hex.data() + hex.size()) {
        return std::nullopt;
    }
    if (hex.size() == 6) {
        return Color::fromHex(value);
    }
    // With 8 digits the last byte is the alpha: "#ff000080" gives colour 0xff0000 and alpha 0x80 /
    // 255 ≈ 0.502.
    return Color::fromHex(value >> 8, (value & 0xff) / 255.0);
}

std::optional<Font> font(std::string_view text) {
    // The last colon separates the size, so a family name may itself contain colons. ":17" fails
    // on colon == 0, "system" fails for having no colon, and "system:0" fails the size check.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    auto size = number(text.substr(colon + 1));
    if (!size || *size <= 0) {
        return std::nullopt;
    }
    auto family = text.substr(0, colon);
    static constexpr std::pair<std::string_view, FontWeight> weights[] = {
        { "system", FontWeight::regular },
        { "medium", FontWeight::medium },
        { "semibold", FontWeight::semibold },
        { "bold", FontWeight::bold },
    };
    // These four words always mean the system font at that weight; any other family name goes to
    // Font::namedOrSystem.
    if (auto weight = lookup(family, weights)) {
        return Font::systemFont(*size, *weight);
    }
    return Font::namedOrSystem(family, *size);
}

std::optional<AutoresizingMask> autoresizing(std::string_view text) {
    static constexpr std::pair<std::string_view, AutoresizingMask> flags[] = {
        { "none", AutoresizingMask::none },
        { "flexibleLeftMargin", AutoresizingMask::flexibleLeftMargin },
        { "flexibleWidth", AutoresizingMask::flexibleWidth },
        { "flexibleRightMargin", AutoresizingMask::flexibleRightMargin },
        { "flexibleTopMargin", AutoresizingMask::flexibleTopMargin },
        { "flexibleHeight", AutoresizingMask::flexibleHeight },
        { "flexibleBottomMargin", AutoresizingMask::flexibleBottomMargin },
    };
    // Flags are ORed in any order, and a repeated flag changes nothing; an empty piece, as in
    // "flexibleWidth|" or an empty text, matches no flag and fails.
    AutoresizingMask mask = AutoresizingMask::none;
    for (auto piece : split(text, '|')) {
        auto flag = lookup(piece, flags);
        if (!flag) {
            return std::nullopt;
        }
        mask = mask | *flag;
    }
    return mask;
}

std::optional<ControlState> controlState(std::string_view text) {
    static constexpr std::pair<std::string_view, ControlState> states[] = {
        { "normal", ControlState::normal },
        { "highlighted", ControlState::highlighted },
        { "selected", ControlState::selected },
        { "disabled", ControlState::disabled },
    };
    // Starts from normal and ORs in each named state, so "selected+highlighted" combines both; a
    // trailing '+' or an empty text fails on the empty piece.
    ControlState state = ControlState::normal;
    for (auto piece : split(text, '+')) {
        auto flag = lookup(piece, states);
        if (!flag) {
            return std::nullopt;
        }
        state = state | *flag;
    }
    return state;
}

std::optional<ContentMode> contentMode(std::string_view text) {
    static constexpr std::pair<std::string_view, ContentMode> modes[] = {
        { "scaleToFill", ContentMode::scaleToFill },
        { "scaleAspectFit", ContentMode::scaleAspectFit },
        { "scaleAspectFill", ContentMode::scaleAspectFill },
        { "redraw", ContentMode::redraw },
        { "center", ContentMode::center },
        { "top", ContentMode::top },
        { "bottom", ContentMode::bottom },
        { "left", ContentMode::left },
        { "right", ContentMode::right },
        { "topLeft", ContentMode::topLeft },
        { "topRight", ContentMode::topRight },
        { "bottomLeft", ContentMode::bottomLeft },
        { "bottomRight", ContentMode::bottomRight },
    };
    return lookup(text, modes);
}

std::optional<TextAlignment> textAlignment(std::string_view text) {
    static constexpr std::pair<std::string_view, TextAlignment> alignments[] = {
        { "left", TextAlignment::left },       { "center", TextAlignment::center },
        { "right", TextAlignment::right },     { "justified", TextAlignment::justified },
        { "natural", TextAlignment::natural },
    };
    return lookup(text, alignments);
}

std::optional<LineBreakMode> lineBreakMode(std::string_view text) {
    // The spellings are shorter than the enum names: "wordWrap" gives byWordWrapping and "clip"
    // gives byClipping.
    static constexpr std::pair<std::string_view, LineBreakMode> modes[] = {
        { "wordWrap", LineBreakMode::byWordWrapping },
        { "charWrap", LineBreakMode::byCharWrapping },
        { "clip", LineBreakMode::byClipping },
        { "truncateHead", LineBreakMode::byTruncatingHead },
        { "truncateTail", LineBreakMode::byTruncatingTail },
        { "truncateMiddle", LineBreakMode::byTruncatingMiddle },
    };
    return lookup(text, modes);
}

}  // namespace platform::InterfaceValues
