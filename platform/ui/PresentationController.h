#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ModalPresentationStyle.h"
#include "platform/ui/PendingTransition.h"

namespace platform {

class Responder;
class View;
class ViewController;

// Manages one presentation of a view controller, from the start of its presentation to the end of its
// dismissal: the container view that covers the window (or, for currentContext, the view of the
// context it covers) and holds the presented view over a dimming view where the style has one, the
// frames, and the transitions. ViewController::present() and dismiss() drive it.
//
// Looks by style (see ModalPresentationStyle): fullScreen, overFullScreen and currentContext show the
// presented view controller's view filling the container; sheets and popovers show it in a rounded
// frame (presentedView()) over a dimming view. Transitions slide the presented view up from below the
// container and back down, or fade it in and out (popovers, and view controllers that ask for it),
// over ViewController::transitionDuration seconds.
class PresentationController : public std::enable_shared_from_this<PresentationController> {
public:
    virtual ~PresentationController();
    PresentationController(const PresentationController&) = delete;
    PresentationController& operator=(const PresentationController&) = delete;

    std::shared_ptr<ViewController> presentedViewController() const { return m_presented.lock(); }
    // None before the presentation starts and after the dismissal ends.
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }

    // The style that the presentation shows: the presented view controller's style with automatic
    // resolved to pageSheet, adapted to the device (a popover on a phone shows as a pageSheet).
    ModalPresentationStyle presentationStyle() const;
    // Whether the presenting view controller disappears, its view leaving the window once the
    // presentation transition has ended (fullScreen and currentContext).
    bool shouldRemovePresentersView() const;

    // While presented: the container, and the view that shows the presented view controller (its
    // view, or the rounded frame that holds it).
    std::shared_ptr<View> containerView() const { return m_container; }
    std::shared_ptr<View> presentedView() const { return m_presentedView; }
    // Where the presented view stands when the presentation transition has ended (container coords).
    virtual Rect frameOfPresentedViewInContainerView() const;

    // Sizes of sheets.
    static constexpr Float sheetTopGap = 10;           // below the status bar, phones
    static constexpr Size formSheetSize { 540, 620 };  // pads
    static constexpr Float sheetCornerRadius = 10;
    static constexpr Float dimmingAlpha = 0.4;

protected:
    explicit PresentationController(const std::shared_ptr<ViewController>& presented);
    // The style for `style` (already resolved from automatic) on this device.
    virtual ModalPresentationStyle adaptedStyle(ModalPresentationStyle style) const;
    // Whether the presentation fades instead of sliding.
    virtual bool fades() const;
    // Hooks around the container: the chrome's views are added (behind the presented view) and laid
    // out; tapping the dimmed area outside the presented view (popovers dismiss).
    virtual void installChrome(View& container);
    virtual void layoutChrome();
    virtual void dimmingViewTapped();
    // Shows or hides the chrome (animatable: called inside the transitions' animations).
    virtual void setChromeVisible(bool visible);
    // The dimming view, when the style has one.
    const std::shared_ptr<View>& dimmingView() const { return m_dimmingView; }

private:
    friend class ViewController;
    class ContainerView;

    static std::shared_ptr<PresentationController> make(const std::shared_ptr<ViewController>& presented);
    // Runs the presentation of the presented view controller by `presenter`.
    void presentFrom(const std::shared_ptr<ViewController>& presenter,
                     bool animated,
                     std::function<void()> completion);
    // Dismisses what `presenter` presents and everything presented above it.
    static void dismissFrom(const std::shared_ptr<ViewController>& presenter,
                            bool animated,
                            std::function<void()> completion);
    void containerDidLayout();
    // Where the presented view starts (and ends, when dismissed): below the container when sliding.
    Rect offscreenFrame() const;

    std::weak_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    ModalPresentationStyle m_style { ModalPresentationStyle::fullScreen };
    std::shared_ptr<View> m_container;
    std::shared_ptr<View> m_presentedView;
    std::shared_ptr<View> m_dimmingView;
    PendingTransition m_transition;
    Size m_laidOutSize;
    // Where the presenting view controller's view stood before it left the window.
    std::weak_ptr<View> m_presentersSuperview;
    std::size_t m_presentersIndex { 0 };
    bool m_presentersViewRemoved { false };
    // The first responder when the presentation started, made first responder again after the
    // dismissal when nothing else is.
    std::weak_ptr<Responder> m_firstResponderToRestore;
    // Completions of dismiss() calls made while the dismissal runs.
    std::vector<std::function<void()>> m_dismissCompletions;
};

}  // namespace platform
