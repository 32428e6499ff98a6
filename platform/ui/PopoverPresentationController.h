#pragma once

#include <memory>
#include <optional>

#include "platform/ui/PresentationController.h"

namespace platform {

// The edges of a popover's bubble that its arrow may stand on (combinable), with the platform's
// values; the arrow points from the bubble towards the source: `up` means the bubble stands below.
enum class PopoverArrowDirection : unsigned {
    up = 1U << 0,
    down = 1U << 1,
    left = 1U << 2,
    right = 1U << 3,
    any = (1U << 0) | (1U << 1) | (1U << 2) | (1U << 3),
    unknown = ~0U,
};
constexpr PopoverArrowDirection operator|(PopoverArrowDirection a, PopoverArrowDirection b) {
    return static_cast<PopoverArrowDirection>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(PopoverArrowDirection directions, PopoverArrowDirection direction) {
    return (static_cast<unsigned>(directions) & static_cast<unsigned>(direction)) != 0;
}

// Manages the presentation of a view controller whose style is popover. On a pad the presented view
// shows in a bubble beside a source rectangle of a source view, with an arrow pointing at it, over a
// clear area that dismisses the popover (animated) when tapped; its size is the presented view
// controller's preferredContentSize (defaultContentSize when zero), made smaller where the screen
// leaves less room. On a phone the popover adapts to a page sheet.
//
// The bubble takes the first permitted side, in the order below (up), above (down), right (left),
// left (right), where it fits whole within the safe area less `screenMargin`; where none fits, the
// permitted side with the most room. It is centred on the source along that side, moved inwards
// where it would leave the safe area.
//
// A presentation on a pad without a source view writes a platform log line and shows the bubble
// centred in the container, without arrow.
class PopoverPresentationController : public PresentationController {
public:
    ~PopoverPresentationController() override;

    std::shared_ptr<View> sourceView() const { return m_sourceView; }
    void setSourceView(std::shared_ptr<View> view) { m_sourceView = std::move(view); }
    // In the source view's coordinates; none: the source view's bounds.
    const std::optional<Rect>& sourceRect() const { return m_sourceRect; }
    void setSourceRect(const Rect& rect) { m_sourceRect = rect; }
    PopoverArrowDirection permittedArrowDirections() const { return m_permittedArrowDirections; }
    void setPermittedArrowDirections(PopoverArrowDirection directions) {
        m_permittedArrowDirections = directions;
    }

    // Where the bubble's arrow points, once laid out: unknown before, and when the popover adapted
    // to a sheet or has no source.
    PopoverArrowDirection arrowDirection() const { return m_arrowDirection; }
    // The source rectangle in the container's coordinates (none while not presented or without a
    // source view).
    std::optional<Rect> anchorRect() const;
    // The view that draws the arrow (while presented as a popover with a source).
    const std::shared_ptr<View>& arrowView() const { return m_arrowView; }

    Rect frameOfPresentedViewInContainerView() const override;

    static constexpr Size defaultContentSize { 320, 480 };
    static constexpr Float arrowHeight = 13;
    static constexpr Float screenMargin = 10;
    static constexpr Float cornerRadius = 13;

protected:
    ModalPresentationStyle adaptedStyle(ModalPresentationStyle style) const override;
    bool fades() const override;
    void installChrome(View& container) override;
    void layoutChrome() override;
    void dimmingViewTapped() override;
    void setChromeVisible(bool visible) override;

private:
    friend class ViewController;
    explicit PopoverPresentationController(const std::shared_ptr<ViewController>& presented);

    struct Placement {
        Rect frame;
        PopoverArrowDirection direction { PopoverArrowDirection::unknown };
    };
    Placement placement() const;

    std::shared_ptr<View> m_sourceView;
    std::optional<Rect> m_sourceRect;
    PopoverArrowDirection m_permittedArrowDirections { PopoverArrowDirection::any };
    mutable PopoverArrowDirection m_arrowDirection { PopoverArrowDirection::unknown };
    std::shared_ptr<View> m_arrowView;
    bool m_warnedAboutSource { false };
};

}  // namespace platform
