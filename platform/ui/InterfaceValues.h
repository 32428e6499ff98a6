#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

namespace platform {

// Reads the values of interface-file properties (and of automation scripts). Each answers none for a
// text that is not a value of its kind; docs/interface-files.md lists the spellings.
namespace InterfaceValues {

std::optional<double> number(std::string_view text);
std::optional<int> integer(std::string_view text);
// true, false, yes, no.
std::optional<bool> boolean(std::string_view text);
// Numbers separated by commas, exactly `count` of them.
std::optional<std::vector<double>> numbers(std::string_view text, std::size_t count);
// "x,y,width,height" (no negative size).
std::optional<Rect> rect(std::string_view text);
// "width,height".
std::optional<Size> size(std::string_view text);
// "x,y".
std::optional<Point> point(std::string_view text);
// "#rrggbb", "#rrggbbaa" or a name: clear, black, white, gray, lightGray, darkGray, red, green, blue,
// yellow, orange, systemBlue.
std::optional<Color> color(std::string_view text);
// "system:17", "bold:17", "medium:17", "semibold:17" or "<font name>:<size>" (an installed font, else
// the system font of that size).
std::optional<Font> font(std::string_view text);
// Flags joined by "|": flexibleLeftMargin, flexibleWidth, flexibleRightMargin, flexibleTopMargin,
// flexibleHeight, flexibleBottomMargin; or none.
std::optional<AutoresizingMask> autoresizing(std::string_view text);
// States joined by "+": normal, highlighted, selected, disabled.
std::optional<ControlState> controlState(std::string_view text);
std::optional<ContentMode> contentMode(std::string_view text);
// left, center, right, justified, natural.
std::optional<TextAlignment> textAlignment(std::string_view text);
// wordWrap, charWrap, clip, truncateHead, truncateTail, truncateMiddle.
std::optional<LineBreakMode> lineBreakMode(std::string_view text);

}  // namespace InterfaceValues

}  // namespace platform
