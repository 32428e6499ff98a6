/*
 * Places a popover's bubble and arrow inside the presentation's container, and turns a popover
 * into a page sheet off a pad. placement() derives the bubble's frame and side from the content
 * size, the room left by the safe area and the anchor rectangle.
 * frameOfPresentedViewInContainerView() stores that side in m_arrowDirection, and layoutChrome()
 * reads it to put the arrow on the bubble's edge, so the frame must be computed before the arrow
 * is placed. installChrome() makes the inherited dimming view clear and adds the arrow only when a
 * source view is set. dimmingViewTapped() dismisses through the presenting view controller.
 */
#include "platform/ui/PopoverPresentationController.h"

#include <algorithm>
#include <cmath>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

bool isPad() {
    return DeviceProfile::current().idiom == UserInterfaceIdiom::Pad;
}

}  // namespace

PopoverPresentationController::PopoverPresentationController(const std::shared_ptr<ViewController>& presented)
    : PresentationController(presented) {}

PopoverPresentationController::~PopoverPresentationController() = default;

ModalPresentationStyle PopoverPresentationController::adaptedStyle(ModalPresentationStyle style) const {
    // Off a pad a popover becomes a page sheet; presentationStyle() and presentFrom() go through
    // this override, so frame, chrome and tap handling all follow the adapted style.
    if (style == ModalPresentationStyle::popover && !isPad()) {
        return ModalPresentationStyle::pageSheet;
    }
    return style;
}

bool PopoverPresentationController::fades() const {
    // A popover always fades in and out, whatever the presented controller asks for.
    return presentationStyle() == ModalPresentationStyle::popover || PresentationController::fades();
}

std::optional<Rect> PopoverPresentationController::anchorRect() const {
    auto container = containerView();
    if (!container || !m_sourceView) {
        return std::nullopt;
    }
    Rect rect = m_sourceRect.value_or(m_sourceView->bounds());
    // Through the screen's coordinates: the source view may lie in another window.
    Rect onScreen = m_sourceView->convertRectTo(rect, nullptr);
    return container->convertRectFrom(onScreen, nullptr);
}

PopoverPresentationController::Placement PopoverPresentationController::placement() const {
    auto container = containerView();
    // Before a container exists, the screen's bounds are used.
    Rect bounds = container ? container->bounds() : Screen::main().bounds();
    // The room is the bounds less the safe area, then less screenMargin on each side; e.g.
    // 1024x768 bounds with no insets leave 1004x748.
    Rect room = bounds.inset(Screen::main().safeAreaInsets()).insetBy(screenMargin, screenMargin);
    Size size = defaultContentSize;
    if (auto presented = presentedViewController(); presented &&
                                                    presented->preferredContentSize().width > 0 &&
                                                    presented->preferredContentSize().height > 0) {
        size = presented->preferredContentSize();
    }
    // The size is cut to the room, and a negative room counts as zero, so the size never goes
    // negative.
    size.width = std::min(size.width, std::max<Float>(0, room.width()));
    size.height = std::min(size.height, std::max<Float>(0, room.height()));

    auto anchor = anchorRect();
    if (!anchor) {
        // Without an anchor (no container or no source view) the bubble is centred in the bounds
        // and gets no arrow.
        return { { bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height },
                 PopoverArrowDirection::unknown };
    }
    const Rect& a = *anchor;
    struct Side {
        PopoverArrowDirection direction;
        Float available;  // room for the bubble along the axis away from the source
        bool vertical;    // the bubble stands below or above the source
    };
    // Each side's room runs from the anchor's edge plus the arrow to the room's far edge; e.g.
    // anchor maxY 100 and room maxY 748 give `up` 748 - 113 = 635 points for the bubble's height.
    const Side sides[] = {
        { PopoverArrowDirection::up, room.maxY() - (a.maxY() + arrowHeight), true },
        { PopoverArrowDirection::down, (a.minY() - arrowHeight) - room.minY(), true },
        { PopoverArrowDirection::left, room.maxX() - (a.maxX() + arrowHeight), false },
        { PopoverArrowDirection::right, (a.minX() - arrowHeight) - room.minX(), false },
    };
    const Side* chosen = nullptr;
    const Side* roomiest = nullptr;
    // The scan keeps the first permitted side that fits, in the order up, down, left, right, and
    // apart from it the permitted side with the most room; on a tie the earlier side stays.
    for (const Side& side : sides) {
        if (!hasFlag(m_permittedArrowDirections, side.direction)) {
            continue;
        }
        Float needed = side.vertical ? size.height : size.width;
        if (!chosen && side.available >= needed) {
            chosen = &side;
        }
        if (!roomiest || side.available > roomiest->available) {
            roomiest = &side;
        }
    }
    if (!chosen) {
        // A mask with no direction flag set permits no side, and then the up side is used.
        chosen = roomiest != nullptr ? roomiest : &sides[0];
    }
    // The bubble shrinks along the chosen axis to the room there, down to zero where that room is
    // negative; e.g. a height of 480 with 300 available becomes 300.
    Float available = std::max<Float>(0, chosen->available);
    if (chosen->vertical) {
        size.height = std::min(size.height, available);
    } else {
        size.width = std::min(size.width, available);
    }
    auto clamp = [](Float value, Float low, Float high) { return std::max(low, std::min(value, high)); };
    Rect frame { 0, 0, size.width, size.height };
    switch (chosen->direction) {
        case PopoverArrowDirection::up:
            // The bubble starts one arrow's height past the anchor, but never above the room; e.g.
            // anchor maxY 100 gives origin y 113.
            frame.origin.y = std::max(a.maxY() + arrowHeight, room.minY());
            break;
        case PopoverArrowDirection::down:
            // The bubble ends one arrow's height before the anchor, and never below the room's
            // bottom.
            frame.origin.y = std::min(a.minY() - arrowHeight - size.height, room.maxY() - size.height);
            break;
        case PopoverArrowDirection::left:
            frame.origin.x = std::max(a.maxX() + arrowHeight, room.minX());
            break;
        default:
            frame.origin.x = std::min(a.minX() - arrowHeight - size.width, room.maxX() - size.width);
            break;
    }
    // On the other axis the bubble is centred on the anchor, then clamped into the room; e.g.
    // anchor midX 50, width 320 and room minX 10 give x 10 rather than -110.
    if (chosen->vertical) {
        frame.origin.x = clamp(a.midX() - size.width / 2, room.minX(), room.maxX() - size.width);
    } else {
        frame.origin.y = clamp(a.midY() - size.height / 2, room.minY(), room.maxY() - size.height);
    }
    return { frame, chosen->direction };
}

Rect PopoverPresentationController::frameOfPresentedViewInContainerView() const {
    // A popover that became a sheet takes the base frame; the arrow direction goes back to
    // unknown, so layoutChrome() hides the arrow.
    if (presentationStyle() != ModalPresentationStyle::popover) {
        m_arrowDirection = PopoverArrowDirection::unknown;
        return PresentationController::frameOfPresentedViewInContainerView();
    }
    Placement place = placement();
    // Written from a const method through the mutable member; layoutChrome() reads it right after
    // this call.
    m_arrowDirection = place.direction;
    return place.frame;
}

void PopoverPresentationController::installChrome(View& container) {
    // The base adds the dimming view; for a popover it is made clear, so taps on it still dismiss
    // but nothing is dimmed.
    PresentationController::installChrome(container);
    if (presentationStyle() != ModalPresentationStyle::popover) {
        return;
    }
    if (const auto& dimming = dimmingView()) {
        dimming->setBackgroundColor(Color::clearColor());
    }
    if (!m_sourceView) {
        // The log line is written once per controller, however often it is presented.
        if (!m_warnedAboutSource) {
            log::line(
                "A popover presentation controller should have a non-nil sourceView set before the "
                "presentation occurs; showing the popover in the middle of the screen.");
            m_warnedAboutSource = true;
        }
        return;
    }
    // A square turned by 45 degrees, half of it standing out of the bubble's edge.
    Float side = arrowHeight * std::sqrt(2.0);
    m_arrowView = View::create({ 0, 0, side, side });
    m_arrowView->setBackgroundColor(Color::whiteColor());
    m_arrowView->setTransform(AffineTransform::rotation(M_PI / 4));
    // Touches on the arrow do not go to the arrow view.
    m_arrowView->setUserInteractionEnabled(false);
    // Added before presentFrom() adds the presented view, so the bubble covers the inner half of
    // the turned square.
    container.addSubview(m_arrowView);
}

void PopoverPresentationController::layoutChrome() {
    if (!m_arrowView) {
        return;
    }
    if (!containerView()) {
        // The dismissal's finish clears the container before calling here; dropping the arrow view
        // makes later calls return at once.
        m_arrowView = nullptr;  // dismissed
        return;
    }
    // Computed first because it sets m_arrowDirection, which the check below reads.
    Rect frame = frameOfPresentedViewInContainerView();
    auto anchor = anchorRect();
    if (!anchor || m_arrowDirection == PopoverArrowDirection::unknown) {
        m_arrowView->setHidden(true);
        return;
    }
    m_arrowView->setHidden(false);
    // Kept clear of the bubble's rounded corners.
    Float inset = cornerRadius + arrowHeight;
    // Keeps the arrow's centre at least `inset` from each end of the bubble's edge, or at the
    // edge's middle when the edge is shorter than twice the inset; e.g. inset 26 and edge 100 to
    // 420 put a source at midX 110 at 126.
    auto along = [inset](Float value, Float low, Float high) {
        return low + inset > high - inset ? (low + high) / 2
                                          : std::max(low + inset, std::min(value, high - inset));
    };
    Point center;
    switch (m_arrowDirection) {
        case PopoverArrowDirection::up:
            // Up: the bubble stands below the source, so the arrow sits on its top edge.
            center = { along(anchor->midX(), frame.minX(), frame.maxX()), frame.minY() };
            break;
        case PopoverArrowDirection::down:
            center = { along(anchor->midX(), frame.minX(), frame.maxX()), frame.maxY() };
            break;
        case PopoverArrowDirection::left:
            center = { frame.minX(), along(anchor->midY(), frame.minY(), frame.maxY()) };
            break;
        default:
            center = { frame.maxX(), along(anchor->midY(), frame.minY(), frame.maxY()) };
            break;
    }
    m_arrowView->setCenter(center);
}

void PopoverPresentationController::setChromeVisible(bool visible) {
    PresentationController::setChromeVisible(visible);
    if (m_arrowView) {
        // The arrow shows and hides with the dimming view, through the same alpha.
        m_arrowView->setAlpha(visible ? 1 : 0);
    }
}

void PopoverPresentationController::dimmingViewTapped() {
    // Only a popover dismisses on a tap outside it; a sheet's dimming view just takes the touch.
    if (presentationStyle() != ModalPresentationStyle::popover) {
        return;
    }
    if (auto presenting = presentingViewController()) {
        presenting->dismiss(true);
    }
}

}  // namespace platform
