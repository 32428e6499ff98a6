#pragma once

#include <memory>
#include <vector>

#include "platform/ui/PendingTransition.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationBar;

// A stack of view controllers, of which the top one shows, below a navigation bar whose items follow
// the stack's navigation items (the back button pops).
//
// Its view holds the bar at the top, below the safe area's top inset (the status bar), 44 points
// high, and below it the content view that shows the top view controller's view; with the bar hidden
// the content view fills the whole view, as it does under a translucent bar when the top view
// controller extends under it (ViewController::extendsUnderTranslucentBar). The stacked view controllers are
// its children; only the top one follows the navigation controller's appearance.
//
// Push and pop slide (pushDuration seconds, on the run loop's clock): a pushed view comes in from the
// right, a popped one leaves to the right. While the navigation controller is on screen they call,
// in this order, viewWillDisappear on the old top, viewWillAppear on the new top, viewDidDisappear on
// the old top and viewDidAppear on the new top (the will-calls at once, the did-calls when the slide
// has ended); a pushed view controller loads its view before all of these. View controllers that
// leave the stack without being on top get no appearance calls. A push or pop asked for while another
// one slides finishes that one first.
//
// Refused (a platform log line, nothing else): pushing a view controller that is already in a stack
// or has another parent, is presented, or is a navigation controller; popping to a view controller
// that is not in the stack; setting a stack with a repeated or missing view controller.
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> create(
        const std::shared_ptr<ViewController>& root = nullptr);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const;
    // What presents over the navigation controller, else the top view controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // Pops the top view controller and answers it; none (and nothing changes) when only the root is
    // left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // Pops every view controller above the root; answers them, bottom first.
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops every view controller above `controller`; answers them, bottom first.
    std::vector<std::shared_ptr<ViewController>> popToViewController(
        const std::shared_ptr<ViewController>& controller,
        bool animated);
    // Replaces the stack; the change of top view controller shows as a push when the new top was not
    // in the stack, else as a pop.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    // Hides or shows the bar (animated: it slides up out of the view, or down into it, over
    // barHideDuration seconds while the content view grows or shrinks to match).
    void setNavigationBarHidden(bool hidden, bool animated);
    const std::shared_ptr<NavigationBar>& navigationBar() const { return m_navigationBar; }
    // The view that holds the top view controller's view (loads the view).
    std::shared_ptr<View> contentView();

    static constexpr TimeInterval pushDuration = 0.35;
    static constexpr TimeInterval barHideDuration = 0.2;

protected:
    NavigationController();
    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() override;

private:
    class NavigationView;
    enum class Direction { push, pop };

    // Makes `controllers` the stack, showing the change of top view controller as `direction`.
    void changeStack(std::vector<std::shared_ptr<ViewController>> controllers,
                     Direction direction,
                     bool animated);
    bool isInStack(const ViewController* controller) const;
    bool canPush(const std::shared_ptr<ViewController>& controller) const;
    void updateBarItems(bool animated);
    void installTopView();
    void layoutNavigationView();
    void layoutBarAndContent();
    Rect barFrame(bool hidden) const;
    Rect contentFrame(bool hidden) const;

    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<NavigationBar> m_navigationBar;
    std::shared_ptr<View> m_contentView;
    bool m_navigationBarHidden { false };
    bool m_barAnimating { false };
    PendingTransition m_transition;
    PendingTransition m_barTransition;
};

}  // namespace platform
