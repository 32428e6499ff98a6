#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class Label;

// The look the platform's system sheets share: the whole screen dimmed, taking every touch (the
// sheet is modal), and on it a rounded light card whose first line is a centred bold title.
class SystemSheetCard {
public:
    struct Views {
        std::shared_ptr<View> root;  // the dimmed screen, the sheet's view
        std::shared_ptr<View> card;  // the card on it, holding the title
    };

    // `frame` is the card's place on the screen, `resizing` how it follows a change of the screen's
    // size. The title spans the card, 16 points in from each side, 18 points below its top.
    static Views make(const Rect& frame, AutoresizingMask resizing, const std::string& title);

    SystemSheetCard() = delete;
};

}  // namespace platform
