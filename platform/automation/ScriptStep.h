#pragma once

#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

// One line of an automation script, read (see Script for the spellings).
struct ScriptStep {
    enum class Kind {
        tap,
        type,
        drag,
        shake,
        screenshot,
        record,
        background,
        foreground,
        wait,
        idle,
        snap,
        expect,
        expectNot,
        raise,
        settle
    };
    // What a tap aims at.
    enum class Target { tag, text, outlet, image, point };

    Kind kind { Kind::idle };
    int line { 0 };
    // The line as written (without its comment), for messages.
    std::string source;

    Target target { Target::point };
    int tag { 0 };
    // tap text:, expect, expect-not and type: the text; tap outlet: the name; tap image: the image
    // resource's file name; snap: the file name.
    std::string text;
    // tap point: the point; drag: every point.
    std::vector<Point> points;
    // raise: the exception's name (in `text`) and reason.
    std::string reason;
    // wait and settle: the seconds.
    double seconds { 0 };
};

}  // namespace platform
