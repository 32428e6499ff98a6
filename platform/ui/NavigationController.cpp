/*
 * Runs a stack of view controllers under a navigation bar. Every stack change goes through
 * changeStack, which works out which children arrive and which leave, refreshes the bar's items,
 * and swaps or slides the top views through m_transition. Hiding the bar runs through
 * m_barTransition, and m_barAnimating keeps layout passes from overriding the frames while it
 * slides. NavigationView calls back into the controller on each layout, through a weak pointer, to
 * place the bar, the content view and the top view. A stack change first finishes any slide still
 * running.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

std::string describe(const ViewController& controller) {
    return controller.description();
}

// How far the view below moves to the left while a pushed view covers it (a fraction of the width).
constexpr Float parallax = 0.3;

}  // namespace

// The navigation controller's view: lays out the bar and the content view.
class NavigationController::NavigationView : public View {
public:
    // The owner is held weakly; once the controller is gone, layout passes on this view do
    // nothing.
    static std::shared_ptr<NavigationView> create(const Rect& frame,
                                                  const std::shared_ptr<NavigationController>& owner) {
        auto view = std::shared_ptr<NavigationView>(new NavigationView(frame));
        view->m_owner = owner;
        return view;
    }
    void layoutSubviews() override {
        if (auto owner = m_owner.lock()) {
            owner->layoutNavigationView();
        }
    }
    void didMoveToWindow() override { setNeedsLayout(); }  // the safe area changes

private:
    explicit NavigationView(const Rect& frame) : View(frame) {}
    std::weak_ptr<NavigationController> m_owner;
};

std::shared_ptr<NavigationController> NavigationController::create(
    const std::shared_ptr<ViewController>& root) {
    auto navigation = std::shared_ptr<NavigationController>(new NavigationController);
    std::weak_ptr<NavigationController> weak = navigation;
    // The controller owns the bar and the bar stores this handler, so the handler captures the
    // controller weakly to avoid a cycle. Popping through the controller keeps the stack, the
    // children and the appearance calls in step with the bar.
    navigation->m_navigationBar->setOnBackTapped([weak] {
        if (auto self = weak.lock()) {
            self->popViewControllerAnimated(true);
        }
    });
    // A null root leaves the stack empty.
    if (root) {
        navigation->setViewControllers({ root }, false);
    }
    return navigation;
}

NavigationController::NavigationController() : m_navigationBar(NavigationBar::create()) {}

NavigationController::~NavigationController() = default;

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

// ---- The view

void NavigationController::loadView() {
    // The view starts at the screen's bounds and then resizes with its superview. The bar is added
    // after the content view so it stays over content that reaches under it.
    auto view = NavigationView::create(Screen::main().bounds(),
                                       std::static_pointer_cast<NavigationController>(sharedController()));
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    view->setBackgroundColor(Color::whiteColor());
    m_contentView = View::create();
    // Clipping keeps views that slide partly outside the content view from showing beyond it
    // during a push or pop.
    m_contentView->setClipsToBounds(true);
    view->addSubview(m_contentView);
    view->addSubview(m_navigationBar);
    setView(view);
    layoutBarAndContent();
}

std::shared_ptr<View> NavigationController::contentView() {
    loadViewIfNeeded();
    return m_contentView;
}

// When hidden, the bar sits just above the view's top edge (y = -44), so an animated hide slides
// it up and out. When shown, it sits below the safe area's top inset: with an inset of 20 the bar
// spans y 20 to 64.
Rect NavigationController::barFrame(bool hidden) const {
    auto view = viewIfLoaded();
    Rect bounds = view ? view->bounds() : Rect {};
    Float top = view ? view->safeAreaInsets().top : 0;
    if (hidden) {
        return { 0, -NavigationBar::height, bounds.width(), NavigationBar::height };
    }
    return { 0, top, bounds.width(), NavigationBar::height };
}

// Example: bounds 320x480 and a top inset of 20 give barBottom 64 and a content frame of {0, 64,
// 320, 416}. The height is clamped to 0 when the bounds are shorter than barBottom.
Rect NavigationController::contentFrame(bool hidden) const {
    auto view = viewIfLoaded();
    Rect bounds = view ? view->bounds() : Rect {};
    if (hidden) {
        return bounds;
    }
    auto top = topViewController();
    if (top && top->extendsUnderTranslucentBar() && m_navigationBar->isTranslucent()) {
        return bounds;  // the bar lies over the top of the view
    }
    Float barBottom = barFrame(false).maxY();
    return { 0, barBottom, bounds.width(), std::max<Float>(0, bounds.height() - barBottom) };
}

void NavigationController::layoutBarAndContent() {
    // Nothing is done before the view loads or while the bar slides, so a layout pass cannot jump
    // the bar to its end frame mid-animation. The bar-hide finish clears the flag and lays out
    // again.
    if (!m_contentView || m_barAnimating) {
        return;
    }
    m_navigationBar->setHidden(m_navigationBarHidden);
    m_navigationBar->setFrame(barFrame(m_navigationBarHidden));
    m_contentView->setFrame(contentFrame(m_navigationBarHidden));
}

void NavigationController::layoutNavigationView() {
    layoutBarAndContent();
    installTopView();
}

void NavigationController::installTopView() {
    auto top = topViewController();
    // During a push or pop slide the transition owns the views, so layout leaves them alone.
    // Otherwise the top view is added once, sized to the content view, and then follows it through
    // autoresizing.
    if (!m_contentView || !top || m_transition.isRunning()) {
        return;
    }
    auto view = top->view();
    if (view->superview() != m_contentView) {
        view->setFrame(m_contentView->bounds());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        m_contentView->addSubview(view);
    }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() {
    // The top view controller's view is placed when the navigation controller first shows.
    if (isViewLoaded()) {
        installTopView();
    }
    if (auto top = topViewController()) {
        return { top };
    }
    return {};
}

// ---- The bar

void NavigationController::updateBarItems(bool animated) {
    // Items follow the stack from bottom to top, so the bar's top item belongs to the top view
    // controller and its back item to the one below.
    std::vector<std::shared_ptr<NavigationItem>> items;
    items.reserve(m_stack.size());
    for (const auto& controller : m_stack) {
        items.push_back(controller->navigationItem());
    }
    m_navigationBar->setItems(std::move(items), animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    assertMainThread();
    // Any bar slide still running is completed first, so m_navigationBarHidden and the frames
    // agree before the comparison.
    m_barTransition.finishNow();
    if (hidden == m_navigationBarHidden) {
        return;
    }
    m_navigationBarHidden = hidden;
    if (!m_contentView) {
        return;  // laid out when the view loads
    }
    // Without a window nothing can be seen sliding, so the frames change at once.
    if (!animated || !viewIfLoaded()->window()) {
        layoutBarAndContent();
        return;
    }
    // The bar is unhidden for the slide even when it is being hidden, so it can be seen moving
    // out. While m_barAnimating is set, layoutBarAndContent does nothing; the finish clears the
    // flag and applies the final hidden state and frames.
    m_barAnimating = true;
    m_navigationBar->setHidden(false);
    auto self = std::static_pointer_cast<NavigationController>(sharedController());
    m_barTransition.start(
        true, barHideDuration,
        [this, hidden] {
            m_navigationBar->setFrame(barFrame(hidden));
            m_contentView->setFrame(contentFrame(hidden));
        },
        [weak = std::weak_ptr<NavigationController>(self)] {
            if (auto strong = weak.lock()) {
                strong->m_barAnimating = false;
                strong->layoutBarAndContent();
            }
        });
}

// ---- The stack

bool NavigationController::isInStack(const ViewController* controller) const {
    return std::any_of(m_stack.begin(), m_stack.end(),
                       [controller](const auto& entry) { return entry.get() == controller; });
}

bool NavigationController::canPush(const std::shared_ptr<ViewController>& controller) const {
    if (!controller) {
        return false;
    }
    if (isInStack(controller.get())) {
        log::line("Pushing the same view controller instance more than once is not supported " +
                  describe(*controller) + ".");
        return false;
    }
    if (std::dynamic_pointer_cast<NavigationController>(controller)) {
        log::line("Pushing a navigation controller is not supported " + describe(*controller) + ".");
        return false;
    }
    if (controller->parent() || controller->presentingViewController() || controller.get() == this) {
        log::line("Cannot push " + describe(*controller) +
                  ": it already has a parent view controller or is presented.");
        return false;
    }
    return true;
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    assertMainThread();
    if (!canPush(controller)) {
        return;
    }
    // A copy is built so changeStack can compare the new stack against m_stack.
    auto stack = m_stack;
    stack.push_back(controller);
    changeStack(std::move(stack), Direction::push, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    assertMainThread();
    // The root is never popped; with one controller or none, nothing changes.
    if (m_stack.size() < 2) {
        return nullptr;
    }
    auto popped = m_stack.back();
    auto stack = m_stack;
    stack.pop_back();
    changeStack(std::move(stack), Direction::pop, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    assertMainThread();
    if (m_stack.empty()) {
        return {};
    }
    return popToViewController(m_stack.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller,
    bool animated) {
    assertMainThread();
    auto it = std::find(m_stack.begin(), m_stack.end(), controller);
    if (!controller || it == m_stack.end()) {
        log::line("Tried to pop to a view controller that doesn't exist" +
                  (controller ? " " + describe(*controller) : std::string()) + ".");
        return {};
    }
    // Example: for stack A B C D, popping to B answers C and D. Popping to D answers nothing and
    // leaves the stack as it is.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, m_stack.end());
    if (popped.empty()) {
        return {};
    }
    std::vector<std::shared_ptr<ViewController>> stack(m_stack.begin(), it + 1);
    changeStack(std::move(stack), Direction::pop, animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    assertMainThread();
    // The whole list is checked before anything changes, so a refusal leaves the stack as it was.
    // Controllers already in this stack skip canPush, which would refuse them as already stacked.
    std::set<const ViewController*> seen;
    for (const auto& controller : controllers) {
        if (!controller || !seen.insert(controller.get()).second) {
            log::line("Cannot set the view controllers of " + describe(*this) +
                      ": a view controller is missing or appears more than once.");
            return;
        }
        if (!isInStack(controller.get()) && !canPush(controller)) {
            return;
        }
    }
    // Example: for stack A B C, setting A B shows as a pop, because B was in the stack, while
    // setting A D shows as a push. An empty list counts as a push.
    bool newTopWasInStack = !controllers.empty() && isInStack(controllers.back().get());
    changeStack(std::move(controllers), newTopWasInStack ? Direction::pop : Direction::push, animated);
}

void NavigationController::changeStack(std::vector<std::shared_ptr<ViewController>> controllers,
                                       Direction direction,
                                       bool animated) {
    // Finishing a running slide first runs its finish (view removal, the end of appearance calls,
    // parent moves), so m_stack and the children are settled before the comparison.
    m_transition.finishNow();
    auto self = std::static_pointer_cast<NavigationController>(sharedController());
    auto oldTop = topViewController();
    std::vector<std::shared_ptr<ViewController>> added;
    std::vector<std::shared_ptr<ViewController>> removed;
    for (const auto& controller : controllers) {
        if (!isInStack(controller.get())) {
            added.push_back(controller);
        }
    }
    for (const auto& controller : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end()) {
            removed.push_back(controller);
        }
    }
    // Leaving children are told before the stack changes and arriving ones are added as children.
    // removeFromParent and didMoveToParent wait in finishMoves until any slide has ended.
    for (const auto& controller : removed) {
        controller->willMoveToParent(nullptr);
    }
    for (const auto& controller : added) {
        addChild(controller);
    }
    m_stack = std::move(controllers);
    auto newTop = topViewController();
    // Appearance calls are made only when the navigation controller's view is loaded and appearing
    // or appeared.
    bool shown = isViewLoaded() && isAppearingOrAppeared();
    updateBarItems(animated && shown);

    auto finishMoves = [self, added, removed] {
        for (const auto& controller : removed) {
            // A child is detached only if it is still parented here when the deferred finish runs.
            if (controller->parent() == self) {
                controller->removeFromParent();
            }
        }
        for (const auto& controller : added) {
            controller->didMoveToParent(self);
        }
    };
    // When the top does not change, or the view has not loaded, nothing slides and no appearance
    // calls are made. The old top's view is dropped if it sits in the content view, and the parent
    // moves complete at once.
    if (oldTop == newTop || !m_contentView) {
        if (oldTop != newTop && oldTop) {
            if (auto view = oldTop->viewIfLoaded(); view && view->superview() == m_contentView) {
                view->removeFromSuperview();
            }
        }
        finishMoves();
        return;
    }

    // The slide runs only when it was asked for, the controller is shown and the view is in a
    // window. The same start call below handles both cases, with animated passed on.
    animated = animated && shown && viewIfLoaded()->window() != nullptr;
    if (newTop) {
        // The new top's view is loaded before any appearance call is made.
        newTop->loadViewIfNeeded();
    }
    if (shown) {
        if (oldTop) {
            oldTop->beginAppearanceTransition(false, animated);
        }
        if (newTop) {
            newTop->beginAppearanceTransition(true, animated);
        }
    }
    if (!m_barAnimating) {
        // The content frame is recomputed because the new top may differ from the old one in
        // reaching under a translucent bar.
        m_contentView->setFrame(contentFrame(m_navigationBarHidden));  // the new top may reach under the bar
    }
    Rect bounds = m_contentView->bounds();
    auto oldView = oldTop ? oldTop->viewIfLoaded() : nullptr;
    auto newView = newTop ? newTop->view() : nullptr;
    Float width = bounds.width();
    if (newView) {
        newView->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        if (animated) {
            // Example: with a width of 320, a push starts the new view at x 320 and the old one
            // ends at x -96 (0.3 × 320). A pop starts the new view at x -96 and sends the old one
            // to x 320.
            newView->setFrame(bounds.offsetBy(direction == Direction::push ? width : -width * parallax, 0));
        } else {
            newView->setFrame(bounds);
        }
        // On a pop the arriving view goes below the leaving one, so the leaving view slides off
        // over it. If the old view is not in the content view, the new view is simply added on
        // top.
        if (direction == Direction::push || !oldView || oldView->superview() != m_contentView) {
            m_contentView->addSubview(newView);
        } else {
            m_contentView->insertSubview(newView, 0);  // below the view that leaves
        }
    }
    auto animations = [oldView, newView, bounds, width, direction] {
        if (newView) {
            newView->setFrame(bounds);
        }
        if (oldView) {
            oldView->setFrame(bounds.offsetBy(direction == Direction::push ? -width * parallax : width, 0));
        }
    };
    // The finish keeps the view controllers alive on purpose until the slide has ended.
    auto finish = [self, oldTop, newTop, oldView, bounds, shown, finishMoves] {
        if (oldView && oldView->superview() == self->m_contentView) {
            oldView->removeFromSuperview();
            // The old view's frame is reset to the full bounds so it is in place if it shows
            // again, for example after a pop back to it.
            oldView->setFrame(bounds);
        }
        if (shown) {
            if (oldTop) {
                oldTop->endAppearanceTransition();
            }
            if (newTop) {
                newTop->endAppearanceTransition();
            }
        }
        finishMoves();
    };
    m_transition.start(animated, pushDuration, animations, std::move(finish));
}

}  // namespace platform
