#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Responder.h"

namespace platform {

class View;

// Manages one view (its root view, loaded on first use) and its life cycle: loading, appearing and
// disappearing, layout, and child view controllers. Subclasses override the hooks; presentation and
// navigation are built on top of this class.
//
// The root view passes unhandled events to its view controller, which passes them to the root
// view's superview (a window, for the root view controller of a window), else to its parent.
class ViewController : public Responder {
public:
    static std::shared_ptr<ViewController> create();
    ~ViewController() override;

    // The root view, loaded (loadView, then viewDidLoad) if it is not loaded yet.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    // Replaces the root view (loadView overrides call it).
    void setView(const std::shared_ptr<View>& view);

    // Hook: makes the root view. The default makes a plain view of the screen's size that follows
    // its superview's size.
    virtual void loadView();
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

    // Child view controllers. addChild calls willMoveToParent; the container calls didMoveToParent
    // when it has placed the child's view. removeFromParent calls didMoveToParent(nullptr); the
    // container calls willMoveToParent(nullptr) before.
    std::shared_ptr<ViewController> parent() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return m_children; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    virtual void willMoveToParent(const std::shared_ptr<ViewController>& parent);
    virtual void didMoveToParent(const std::shared_ptr<ViewController>& parent);

    std::shared_ptr<Responder> nextResponder() const override;

protected:
    ViewController();
    std::shared_ptr<ViewController> sharedController() {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

private:
    enum class Appearance { disappeared, appearing, appeared, disappearing };

    std::shared_ptr<View> m_view;
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    Appearance m_appearance { Appearance::disappeared };
    bool m_transitionAnimated { false };
};

}  // namespace platform
