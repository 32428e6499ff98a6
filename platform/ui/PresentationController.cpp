/*
 * Presents and dismisses modal view controllers. It puts the presented view in a container on the
 * presenter's window (or over the presenter's view for currentContext), adds a dimming view for
 * sheets and popovers, and drives the animation through a PendingTransition. presentFrom() links
 * presenter and presented, builds the container and chrome, and leaves to the transition's finish
 * the removal of a covering presenter's view and the end of the appearance calls. dismissFrom()
 * collects the whole presented chain, ends transitions still running, animates only the topmost
 * presentation and undoes every link in its finish. Completions run later from the main run loop.
 */
#include "platform/ui/PresentationController.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Takes every touch that lands on it, so that nothing below a presentation gets it; a touch that
// ends on it counts as a tap.
class DimmingView : public View {
public:
    static std::shared_ptr<DimmingView> create(std::function<void()> onTap) {
        auto view = std::shared_ptr<DimmingView>(new DimmingView);
        view->m_onTap = std::move(onTap);
        return view;
    }
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}
    // Only a touch that ends here counts as a tap. The callback is copied first, so it stays whole
    // if the tap replaces m_onTap or drops this view.
    void touchesEnded(const TouchSet&, const Event&) override {
        if (m_onTap) {
            auto onTap = m_onTap;
            onTap();
        }
    }

private:
    // Starts with a zero frame; installChrome() gives it the container's bounds.
    DimmingView() : View(Rect {}) {}
    std::function<void()> m_onTap;
};

// Runs the completions of a transition from the main run loop, after the transition's own steps.
void postCompletions(std::vector<std::function<void()>> completions) {
    // Empty functions are dropped, so a present or dismiss without a completion posts nothing.
    completions.erase(std::remove_if(completions.begin(), completions.end(),
                                     [](const auto& completion) { return !completion; }),
                      completions.end());
    if (completions.empty()) {
        return;
    }
    // Posted rather than run at once, so each completion starts after the finish step has returned
    // and every link is settled.
    RunLoop::main().post([completions = std::move(completions)] {
        for (const auto& completion : completions) {
            completion();
        }
    });
}

bool isSheet(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::pageSheet || style == ModalPresentationStyle::formSheet;
}

bool isPad() {
    return DeviceProfile::current().idiom == UserInterfaceIdiom::Pad;
}

// What `controller`, or a view controller inside it, presents (the next link of a presented chain).
std::shared_ptr<ViewController> presentedWithin(const ViewController& controller) {
    if (auto presented = controller.presentedViewController()) {
        // Only a presentation this controller made itself counts; otherwise its children are
        // searched depth first, and the first one found wins.
        if (presented->presentingViewController().get() == &controller) {
            return presented;
        }
    }
    for (const auto& child : controller.children()) {
        if (auto presented = presentedWithin(*child)) {
            return presented;
        }
    }
    return nullptr;
}

}  // namespace

// Covers the window (or the context) and follows its size; lays the presentation out again when its
// size changes.
class PresentationController::ContainerView : public View {
public:
    static std::shared_ptr<ContainerView> create(const Rect& frame,
                                                 const std::shared_ptr<PresentationController>& owner) {
        auto view = std::shared_ptr<ContainerView>(new ContainerView(frame));
        view->m_owner = owner;
        return view;
    }
    void layoutSubviews() override {
        // The owner is held weakly: the controller owns this view through m_container, and a
        // strong link back would keep both alive.
        if (auto owner = m_owner.lock()) {
            owner->containerDidLayout();
        }
    }

private:
    explicit ContainerView(const Rect& frame) : View(frame) {}
    std::weak_ptr<PresentationController> m_owner;
};

std::shared_ptr<PresentationController> PresentationController::make(
    const std::shared_ptr<ViewController>& presented) {
    if (presented->modalPresentationStyle() == ModalPresentationStyle::popover) {
        // A popover returns the view controller's own popover controller, so a source view and
        // arrow directions set on it before presenting still apply.
        return presented->popoverPresentationController();  // the one the presenter may have set up
    }
    return std::shared_ptr<PresentationController>(new PresentationController(presented));
}

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented)
    : m_presented(presented) {}

PresentationController::~PresentationController() = default;

ModalPresentationStyle PresentationController::presentationStyle() const {
    auto presented = presentedViewController();
    // While presented, or when the presented controller is gone, the style fixed by presentFrom()
    // holds; otherwise it is derived afresh, with automatic counting as a page sheet.
    if (m_presenting.lock() || !presented) {
        return m_style;
    }
    auto style = presented->modalPresentationStyle();
    return adaptedStyle(style == ModalPresentationStyle::automatic ? ModalPresentationStyle::pageSheet
                                                                   : style);
}

ModalPresentationStyle PresentationController::adaptedStyle(ModalPresentationStyle style) const {
    if (style == ModalPresentationStyle::popover && !isPad()) {
        return ModalPresentationStyle::pageSheet;
    }
    return style;
}

bool PresentationController::shouldRemovePresentersView() const {
    auto style = presentationStyle();
    // Only these styles cover the presenter wholly, so only for them is the presenter's view taken
    // out of the hierarchy while presented.
    return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::currentContext;
}

bool PresentationController::fades() const {
    auto presented = presentedViewController();
    return presented && presented->presentsWithFade();
}

Rect PresentationController::frameOfPresentedViewInContainerView() const {
    Rect bounds = m_container ? m_container->bounds() : Screen::main().bounds();
    // Any style other than a sheet or a popover fills the container.
    if (!isSheet(presentationStyle()) && presentationStyle() != ModalPresentationStyle::popover) {
        return bounds;
    }
    EdgeInsets safe = Screen::main().safeAreaInsets();
    if (!isPad()) {
        // On a phone the sheet spans the full width and starts sheetTopGap below the top safe-area
        // inset; its height is what remains, never below zero.
        Float top = safe.top + sheetTopGap;
        return { 0, top, bounds.width(), std::max<Float>(0, bounds.height() - top) };
    }
    // On a pad: preferredContentSize when both sides are positive, else formSheetSize, cut to the
    // safe area less 20 points on each side, then centred in the bounds.
    Size size = formSheetSize;
    if (auto presented = presentedViewController(); presented &&
                                                    presented->preferredContentSize().width > 0 &&
                                                    presented->preferredContentSize().height > 0) {
        size = presented->preferredContentSize();
    }
    constexpr Float margin = 20;
    Rect room = bounds.inset(safe).insetBy(margin, margin);
    size.width = std::min(size.width, std::max<Float>(0, room.width()));
    size.height = std::min(size.height, std::max<Float>(0, room.height()));
    return { bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height };
}

Rect PresentationController::offscreenFrame() const {
    Rect frame = frameOfPresentedViewInContainerView();
    Float height = m_container ? m_container->bounds().height() : frame.maxY();
    // The same frame moved down so that its top sits at the container's bottom; e.g. frame y 60 in
    // an 800-point container moves by 740 to y 800.
    return frame.offsetBy(0, height - frame.minY());
}

// ---- Chrome

void PresentationController::installChrome(View& container) {
    auto style = presentationStyle();
    // Other styles get no dimming view and no chrome.
    if (!isSheet(style) && style != ModalPresentationStyle::popover) {
        return;
    }
    // Held weakly so that the dimming view's callback does not keep this controller alive.
    std::weak_ptr<PresentationController> weak = weak_from_this();
    m_dimmingView = DimmingView::create([weak] {
        if (auto self = weak.lock()) {
            self->dimmingViewTapped();
        }
    });
    m_dimmingView->setFrame(container.bounds());
    m_dimmingView->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    m_dimmingView->setBackgroundColor(Color::rgba(0, 0, 0, dimmingAlpha));
    container.addSubview(m_dimmingView);
}

void PresentationController::layoutChrome() {}

void PresentationController::dimmingViewTapped() {}

void PresentationController::setChromeVisible(bool visible) {
    if (m_dimmingView) {
        m_dimmingView->setAlpha(visible ? 1 : 0);
    }
}

void PresentationController::containerDidLayout() {
    // Skipped while a transition runs, since the transition is then moving the frames; after that
    // only a change of the container's size lays out the presented view and chrome again.
    if (!m_container || m_transition.isRunning()) {
        return;
    }
    Size size = m_container->bounds().size;
    if (size == m_laidOutSize) {
        return;
    }
    m_laidOutSize = size;
    if (m_presentedView) {
        m_presentedView->setFrame(frameOfPresentedViewInContainerView());
    }
    layoutChrome();
}

// ---- Presenting

void PresentationController::presentFrom(const std::shared_ptr<ViewController>& presenter,
                                         bool animated,
                                         std::function<void()> completion) {
    auto presented = presentedViewController();
    auto self = shared_from_this();
    auto style = presented->modalPresentationStyle();
    m_style =
        adaptedStyle(style == ModalPresentationStyle::automatic ? ModalPresentationStyle::pageSheet : style);
    m_presenting = presenter;
    presenter->m_presented = presented;
    presented->m_presenting = presenter;
    presented->m_presentationController = self;
    presented->m_beingPresented = true;
    // Remembered so that the dismissal can give focus back.
    m_firstResponderToRestore = Responder::currentFirstResponder();
    // Completions still held from an earlier dismissal of this controller are dropped.
    m_dismissCompletions.clear();

    presented->loadViewIfNeeded();
    auto presentersView = presenter->view();
    auto window = presentersView->window();
    Rect frame = window->bounds();
    if (m_style == ModalPresentationStyle::currentContext) {
        // currentContext covers only the presenter's view: its bounds, converted to window
        // coordinates, become the container's frame.
        frame = presentersView->convertRectTo(presentersView->bounds(), nullptr);
    }
    m_container = ContainerView::create(frame, self);
    m_container->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    window->addSubview(m_container);
    installChrome(*m_container);

    auto view = presented->view();
    // Sheets and popovers get a white, rounded, clipping wrapper that the presented view fills;
    // other styles place the presented view itself.
    bool framed = isSheet(m_style) || m_style == ModalPresentationStyle::popover;
    if (framed) {
        m_presentedView = View::create();
        m_presentedView->layer()->setCornerRadius(m_style == ModalPresentationStyle::popover
                                                      ? PopoverPresentationController::cornerRadius
                                                      : sheetCornerRadius);
        m_presentedView->setClipsToBounds(true);
        m_presentedView->setBackgroundColor(Color::whiteColor());
        m_presentedView->setFrame(frameOfPresentedViewInContainerView());
        view->setFrame(m_presentedView->bounds());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        m_presentedView->addSubview(view);
    } else {
        m_presentedView = view;
        view->setFrame(frameOfPresentedViewInContainerView());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    }
    m_container->addSubview(m_presentedView);
    // Recorded so that a containerDidLayout() at this same size does no second layout.
    m_laidOutSize = m_container->bounds().size;
    // For a popover this places the arrow now that the presented view has its frame.
    layoutChrome();

    bool removesPresenter = shouldRemovePresentersView();
    if (removesPresenter) {
        // The presenter disappears only when its view is to be removed.
        presenter->beginAppearanceTransition(false, animated);
    }
    presented->beginAppearanceTransition(true, animated);

    Rect finalFrame = m_presentedView->frame();
    bool fade = fades() || m_style == ModalPresentationStyle::popover;
    // When animated, the start state is set now: chrome hidden and the view either transparent for
    // a fade or below the container; the animations bring each back to its final state.
    if (animated) {
        setChromeVisible(false);
        if (fade) {
            m_presentedView->setAlpha(0);
        } else {
            m_presentedView->setFrame(offscreenFrame());
        }
    }
    auto animations = [this, finalFrame, fade] {
        setChromeVisible(true);
        if (fade) {
            m_presentedView->setAlpha(1);
        } else {
            m_presentedView->setFrame(finalFrame);
        }
    };
    // The finish keeps both view controllers alive on purpose: the presentation completes even if
    // its caller lets go of them meanwhile.
    auto finish = [self, presenter, presented, removesPresenter, completion = std::move(completion)] {
        if (removesPresenter) {
            if (auto presentersView = presenter->viewIfLoaded()) {
                auto superview = presentersView->superview();
                // The superview and the view's index among its siblings are recorded so that the
                // dismissal can put the view back in the same place; without a superview the index
                // is 0.
                self->m_presentersSuperview = superview;
                self->m_presentersIndex = 0;
                if (superview) {
                    const auto& siblings = superview->subviews();
                    self->m_presentersIndex = static_cast<std::size_t>(
                        std::find(siblings.begin(), siblings.end(), presentersView) - siblings.begin());
                }
                presentersView->removeFromSuperview();
                self->m_presentersViewRemoved = true;
            }
        }
        presented->m_beingPresented = false;
        presented->endAppearanceTransition();
        if (removesPresenter) {
            presenter->endAppearanceTransition();
        }
        postCompletions({ completion });
    };
    m_transition.start(animated, ViewController::transitionDuration, animations, std::move(finish));
}

// ---- Dismissing

void PresentationController::dismissFrom(const std::shared_ptr<ViewController>& presenter,
                                         bool animated,
                                         std::function<void()> completion) {
    // A dismissal starts from what the presenter presents; with nothing presented the call does
    // nothing and its completion is dropped.
    auto first = presenter->m_presented;
    if (!first) {
        return;
    }
    auto bottom = first->m_presentationController;
    // A dismissal already under way takes a repeated call: its completion joins the pending list
    // and runs along with the first call's.
    if (first->m_beingDismissed && bottom) {
        bottom->m_dismissCompletions.push_back(std::move(completion));
        return;
    }
    // The chain: what the presenter presents, then what that presents, and so on.
    std::vector<std::shared_ptr<ViewController>> chain { first };
    // E.g. A presents B and B presents C: dismissing from A gives the chain B, C.
    while (auto next = presentedWithin(*chain.back())) {
        chain.push_back(next);
    }
    // Presentations still under way end now.
    for (const auto& vc : chain) {
        if (vc->m_presentationController) {
            vc->m_presentationController->m_transition.finishNow();
        }
    }
    if (!presenter->m_presented || presenter->m_presented != first) {
        return;  // a completion run by the early finish changed things; nothing left to do here
    }
    // Read again, because the early finishes may have changed the links.
    bottom = first->m_presentationController;
    bottom->m_dismissCompletions.push_back(std::move(completion));
    for (const auto& vc : chain) {
        // Marked so that repeated calls are merged at the check above.
        vc->m_beingDismissed = true;
    }
    // Disappearance begins from the top of the chain down to the first presented controller.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beginAppearanceTransition(false, animated);
    }
    // Only the bottom presentation can have removed the presenter's view.
    bool presenterReappears = bottom->m_presentersViewRemoved;
    if (presenterReappears) {
        // The presenter's view goes back where it was before anything moves.
        auto presentersView = presenter->view();
        if (auto superview = bottom->m_presentersSuperview.lock()) {
            // Put back at the recorded index among its old siblings.
            superview->insertSubview(presentersView, bottom->m_presentersIndex);
        }
        bottom->m_presentersViewRemoved = false;
        presenter->beginAppearanceTransition(true, animated);
    }

    // Only the top of the chain moves; the presentations below it go at once.
    auto top = chain.back()->m_presentationController;
    // Each presentation below the top hides its container at once, so only the top one is seen
    // moving.
    for (const auto& vc : chain) {
        auto presentation = vc->m_presentationController;
        if (presentation && presentation != top && presentation->m_container) {
            presentation->m_container->setHidden(true);
        }
    }
    // The same fade rule as when presenting.
    bool fade = top->fades() || top->m_style == ModalPresentationStyle::popover;
    auto animations = [top, fade] {
        top->setChromeVisible(false);
        // Without a presented view only the chrome fades out.
        if (!top->m_presentedView) {
            return;
        }
        if (fade) {
            top->m_presentedView->setAlpha(0);
        } else {
            top->m_presentedView->setFrame(top->offscreenFrame());
        }
    };
    // The finish keeps the chain and the presenter alive on purpose, so that the dismissal completes.
    auto finish = [presenter, chain, bottom, presenterReappears] {
        // Torn down from the top: each presented view and container leave the hierarchy, the
        // presentation drops its views, and layoutChrome() then finds no container, so a popover
        // drops its arrow.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto presentation = (*it)->m_presentationController;
            if (!presentation) {
                continue;
            }
            if (auto view = (*it)->viewIfLoaded()) {
                view->removeFromSuperview();
            }
            if (presentation->m_container) {
                presentation->m_container->removeFromSuperview();
            }
            presentation->m_container = nullptr;
            presentation->m_presentedView = nullptr;
            presentation->m_dimmingView = nullptr;
            presentation->layoutChrome();
        }
        // The presenter's appearance ends before the chain's disappearances end.
        if (presenterReappears) {
            presenter->endAppearanceTransition();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->endAppearanceTransition();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto& vc = *it;
            // The presenter's link is cleared only where it still points at this controller, so a
            // newer presentation made meanwhile stays linked.
            if (auto presenting = vc->m_presenting.lock(); presenting && presenting->m_presented == vc) {
                presenting->m_presented = nullptr;
            }
            vc->m_presenting.reset();
            vc->m_beingDismissed = false;
            vc->m_beingPresented = false;
            // A popover keeps its controller, which make() returns again for the view controller's
            // next presentation.
            if (vc->modalPresentationStyle() != ModalPresentationStyle::popover) {
                vc->m_presentationController = nullptr;
            }
        }
        // Focus goes back to the responder that had it before presenting, and only when nothing
        // else holds it now.
        if (!Responder::currentFirstResponder()) {
            if (auto restore = bottom->m_firstResponderToRestore.lock()) {
                restore->becomeFirstResponder();
            }
        }
        auto completions = std::move(bottom->m_dismissCompletions);
        // Cleared after the move because a moved-from vector is left in a valid but unspecified
        // state.
        bottom->m_dismissCompletions.clear();
        postCompletions(std::move(completions));
    };
    // The top presentation's transition runs the animation; its finish, early or on time, tears
    // down the whole chain.
    top->m_transition.start(animated, ViewController::transitionDuration, animations, std::move(finish));
}

}  // namespace platform
