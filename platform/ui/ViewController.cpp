#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<ViewController> ViewController::create() {
    return std::shared_ptr<ViewController>(new ViewController);
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    if (m_view) {
        m_view->m_viewController.reset();
    }
}

std::shared_ptr<View> ViewController::view() {
    loadViewIfNeeded();
    return m_view;
}

void ViewController::loadViewIfNeeded() {
    assertMainThread();
    if (m_view) {
        return;
    }
    loadView();
    if (!m_view) {
        // A loadView that made no view still leaves one, as the platform does.
        ViewController::loadView();
    }
    viewDidLoad();
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    if (view == m_view) {
        return;
    }
    if (m_view) {
        m_view->m_viewController.reset();
    }
    m_view = view;
    if (m_view) {
        m_view->m_viewController = sharedController();
    }
}

void ViewController::loadView() {
    auto view = View::create(Screen::main().bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    setView(view);
}

void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::viewWillLayoutSubviews() {}
void ViewController::viewDidLayoutSubviews() {}

bool ViewController::shouldAutomaticallyForwardAppearanceMethods() const {
    return true;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto self = sharedController();  // a hook may drop the last other reference
    if (isAppearing) {
        if (m_appearance == Appearance::appearing || m_appearance == Appearance::appeared) {
            return;
        }
        m_appearance = Appearance::appearing;
        m_transitionAnimated = animated;
        loadViewIfNeeded();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::disappearing || m_appearance == Appearance::disappeared) {
            return;
        }
        m_appearance = Appearance::disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        auto children = m_children;
        for (const auto& child : children) {
            child->beginAppearanceTransition(isAppearing, animated);
        }
    }
}

void ViewController::endAppearanceTransition() {
    auto self = sharedController();
    bool animated = m_transitionAnimated;
    if (m_appearance == Appearance::appearing) {
        m_appearance = Appearance::appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::disappearing) {
        m_appearance = Appearance::disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        auto children = m_children;
        for (const auto& child : children) {
            child->endAppearanceTransition();
        }
    }
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) {
        return;
    }
    if (child->parent().get() == this) {
        return;
    }
    child->removeFromParent();
    child->willMoveToParent(sharedController());
    m_children.push_back(child);
    child->m_parent = sharedController();
}

void ViewController::removeFromParent() {
    auto parent = this->parent();
    if (!parent) {
        return;
    }
    auto self = sharedController();
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    m_parent.reset();
    didMoveToParent(nullptr);
}

void ViewController::willMoveToParent(const std::shared_ptr<ViewController>&) {}
void ViewController::didMoveToParent(const std::shared_ptr<ViewController>&) {}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (m_view) {
        if (auto superview = m_view->superview()) {
            return superview;
        }
    }
    return parent();
}

}  // namespace platform
