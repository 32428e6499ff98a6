#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ModalPresentationStyle.h"
#include "platform/ui/Responder.h"

namespace platform {

class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class PresentationController;
class View;

enum class StatusBarStyle { defaultStyle, lightContent, darkContent };

// Manages one view (its root view, loaded on first use) and its life cycle: loading, appearing and
// disappearing, layout, child view controllers, and the presentation of other view controllers over
// it. Subclasses override the hooks.
//
// Appearance: viewWillAppear/viewDidAppear and viewWillDisappear/viewDidDisappear come in pairs around
// every change of what is on screen: the window showing its root, a push or a pop in a navigation
// controller, a presentation or a dismissal. When a view controller has appeared (after viewDidAppear)
// and its view is in a window, it becomes the first responder if it can (canBecomeFirstResponder(),
// asked once per appearance), unless the first responder already is a view inside its view; so motion
// events reach the view controller on top (children appear after their parent, so the last child to
// appear keeps it). When it has disappeared, it resigns first responder (as does a view inside it that
// was first responder). After a dismissal, when nothing is first responder, the responder that was
// first when the presentation started becomes first responder again.
//
// Presentation order: the presented view controller loads its view; the presenter's viewWillDisappear
// (only for styles that take the presenter off the screen: fullScreen, currentContext), the presented
// one's viewWillAppear; after the transition, the presented one's viewDidAppear, then the presenter's
// viewDidDisappear, then the completion. Dismissal mirrors it: viewWillDisappear of the dismissed ones
// (top first) and viewWillAppear of the presenter when it had left; afterwards the presenter's
// viewDidAppear, then viewDidDisappear of the dismissed ones, then the completions.
//
// Presentation: present() shows another view controller over this one's hierarchy; the presenting view
// controller is the top of this view controller's parent chain (the window's root or a presented view
// controller), or, for currentContext, the nearest ancestor that defines the presentation context. It
// holds what it presents until that is dismissed. Refused presentations (the presenter already presents,
// its view is in no window, the view controller is already presented or is a child) write a platform
// log line and do nothing else; their completion is not called.
//
// The root view passes unhandled events to its view controller, which passes them to the root
// view's superview (a window, for the root view controller of a window), else to its parent.
class ViewController : public Responder {
public:
    static std::shared_ptr<ViewController> create();
    ~ViewController() override;

    // The dynamic class name, without namespaces (for example "MenuViewController").
    virtual std::string className() const;
    // "<ClassName: 0x...>", as log lines show a view controller.
    std::string description() const;

    // ---- The view.
    // The root view, loaded (loadView, then viewDidLoad) if it is not loaded yet.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    // Replaces the root view (loadView overrides call it).
    void setView(const std::shared_ptr<View>& view);

    // Hook: makes the root view. The default takes the view from the view loader when one is set
    // (see setViewLoader), else makes a plain view of the screen's size that follows its superview's
    // size.
    virtual void loadView();
    // Interface files: when set, the default loadView() takes the root view from `loader`, which
    // builds it with this view controller as the owner of its connections (see platform/ui/Nib.h).
    using ViewLoader = std::function<std::shared_ptr<View>(ViewController& owner)>;
    void setViewLoader(ViewLoader loader) { m_viewLoader = std::move(loader); }
    bool hasViewLoader() const { return static_cast<bool>(m_viewLoader); }
    // Hook: the root view has just been loaded.
    virtual void viewDidLoad();

    // Appearance hooks.
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Layout hooks, around the root view's layoutSubviews.
    virtual void viewWillLayoutSubviews();
    virtual void viewDidLayoutSubviews();

    // Drives the appearance hooks: a begin calls viewWillAppear or viewWillDisappear, the matching
    // end calls viewDidAppear or viewDidDisappear; calls that would repeat a state are ignored.
    // Children follow their parent unless the parent says otherwise.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const;
    // Whether the view controller's view is on screen (between viewDidAppear and viewWillDisappear).
    bool isAppeared() const { return m_appearance == Appearance::appeared; }

    // ---- Identity and navigation.
    // The title; setting it also sets the navigation item's title.
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    // What a navigation bar shows while this view controller is on top (made on first use, titled
    // with title()).
    std::shared_ptr<NavigationItem> navigationItem();
    // The nearest ancestor that is a navigation controller, if any.
    std::shared_ptr<NavigationController> navigationController() const;

    // Child view controllers. addChild calls willMoveToParent; the container calls didMoveToParent
    // when it has placed the child's view. removeFromParent calls didMoveToParent(nullptr); the
    // container calls willMoveToParent(nullptr) before.
    std::shared_ptr<ViewController> parent() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return m_children; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    virtual void willMoveToParent(const std::shared_ptr<ViewController>& parent);
    virtual void didMoveToParent(const std::shared_ptr<ViewController>& parent);

    // ---- Presentation.
    // Presents `controller` (animated: a slide up of transitionDuration seconds on the run loop's
    // clock). The completion runs after the transition: after the animation, or, without animation,
    // from the main run loop right after this call (the transition itself is then done at once).
    void present(const std::shared_ptr<ViewController>& controller,
                 bool animated,
                 std::function<void()> completion = {});
    // Dismisses what this view controller (or the ancestor that presents for it) presents, with
    // everything presented above that; when nothing is presented there, asks the presenting view
    // controller to dismiss this one (or the presented ancestor it lies in). Nothing presented and not
    // presented: does nothing, and the completion is not called. A dismissal asked for while the same
    // one runs only adds its completion. Completion timing as for present().
    void dismiss(bool animated, std::function<void()> completion = {});

    // The view controller presented by this one or by the ancestor that presents for it.
    std::shared_ptr<ViewController> presentedViewController() const;
    // The view controller that presented this one or the ancestor it lies in.
    std::shared_ptr<ViewController> presentingViewController() const;
    // Between the start and the end of this view controller's presentation (dismissal) transition.
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    ModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalPresentationStyle = style; }
    // Whether currentContext presentations from this view controller or its children cover this one.
    bool definesPresentationContext() const { return m_definesPresentationContext; }
    void setDefinesPresentationContext(bool defines) { m_definesPresentationContext = defines; }
    // Whether a currentContext presentation over this context takes this view controller's own
    // transition style; a flag that presentations from here carry.
    bool providesPresentationContextTransitionStyle() const {
        return m_providesPresentationContextTransitionStyle;
    }
    void setProvidesPresentationContextTransitionStyle(bool provides) {
        m_providesPresentationContextTransitionStyle = provides;
    }
    // The size a popover or a form shows this view controller at; zero: the presentation's default.
    Size preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(Size size) { m_preferredContentSize = size; }

    // The presentation controller that manages this view controller's (or its ancestor's) presentation
    // while it is presented; none otherwise (except a popover's, made ahead, see below).
    std::shared_ptr<PresentationController> presentationController() const;
    // With modalPresentationStyle popover: the popover presentation controller that the next
    // presentation uses (made on first use, so that the presenter can set its source before
    // presenting). None with any other style.
    std::shared_ptr<PopoverPresentationController> popoverPresentationController();

    static constexpr TimeInterval transitionDuration = 0.3;

    // ---- Platform queries.
    virtual bool shouldAutorotate() const;
    virtual StatusBarStyle preferredStatusBarStyle() const;

    // ---- Responder. canBecomeFirstResponder answers the process-wide hook's answer when one is set
    // and answers (ViewControllerHooks), else false. motionEnded gives the motion to the hook when one
    // is set; unless it handles it, the motion goes on along the responder chain.
    bool canBecomeFirstResponder() override;
    // Only a view controller whose view is in a window becomes first responder.
    bool becomeFirstResponder() override;
    void motionEnded(EventSubtype motion, const Event& event) override;
    std::shared_ptr<Responder> nextResponder() const override;

protected:
    enum class Appearance { disappeared, appearing, appeared, disappearing };

    ViewController();
    std::shared_ptr<ViewController> sharedController() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }
    // The children that follow this view controller's appearance (all of them by default; a
    // container that shows only some of its children answers those).
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance();
    // Whether the view controller is appearing or has appeared (its view is, or is coming, on screen).
    bool isAppearingOrAppeared() const {
        return m_appearance == Appearance::appearing || m_appearance == Appearance::appeared;
    }
    // Whether presentations of this view controller fade in and out instead of sliding.
    virtual bool presentsWithFade() const { return false; }

private:
    friend class PresentationController;

    // The view controller that presents for this one: see present().
    std::shared_ptr<ViewController> presentationContext(ModalPresentationStyle style);
    // The top of the parent chain.
    std::shared_ptr<ViewController> rootAncestor();
    void becomeFirstResponderAfterAppearing();
    void resignFirstResponderAfterDisappearing();

    std::shared_ptr<View> m_view;
    ViewLoader m_viewLoader;
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    Appearance m_appearance { Appearance::disappeared };
    bool m_transitionAnimated { false };

    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;

    // What this view controller presents (held: the presenter owns it) and who presents it.
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<PresentationController> m_presentationController;
    ModalPresentationStyle m_modalPresentationStyle { ModalPresentationStyle::automatic };
    bool m_definesPresentationContext { false };
    bool m_providesPresentationContextTransitionStyle { false };
    bool m_beingPresented { false };
    bool m_beingDismissed { false };
    Size m_preferredContentSize;
};

}  // namespace platform
