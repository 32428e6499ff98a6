/*
 * Implements the view controller life cycle shared by its subclasses. The root view loads lazily
 * through loadView and viewDidLoad. begin/endAppearanceTransition form a small state machine that
 * calls the appearance hooks, hands first responder to the appearing controller and takes it back
 * from the disappearing one, and forwards both steps to children. Children are held strongly by
 * the parent and point back weakly. present and dismiss find the view controller that presents
 * (walking the parent chain), refuse invalid requests with a log line, and leave the transition
 * itself to PresentationController.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewControllerHooks.h"

namespace platform {

namespace {

// "Outer::Inner<T>" -> "Inner<T>": drops the namespaces and enclosing classes, not inside template
// arguments.
std::string withoutQualifiers(const std::string& name) {
    // depth counts open angle brackets and parentheses, so only a "::" outside them moves start.
    // Example: "a::B<c::D>" sets start to 3 at the first "::" and ignores the one inside the
    // brackets, giving "B<c::D>".
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

std::string describe(const ViewController& controller) {
    return controller.description();
}

}  // namespace

std::shared_ptr<ViewController> ViewController::create() {
    // Built with new because the constructor is protected and std::make_shared cannot reach it.
    return std::shared_ptr<ViewController>(new ViewController);
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Clears the root view's link back to this controller, which is being destroyed.
    if (m_view) {
        m_view->m_viewController.reset();
    }
    // A presenter that goes away takes what it presents off the screen (each presented view
    // controller that goes with it does the same for its own).
    if (m_presented && m_presented->m_presentationController) {
        if (auto container = m_presented->m_presentationController->containerView()) {
            container->removeFromSuperview();
        }
    }
}

std::string ViewController::className() const {
    // typeid on *this gives the dynamic type, so a subclass reports its own name; when demangling
    // fails (non-zero status) the mangled name is used as is.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates the name with malloc; the holder frees it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    return withoutQualifiers(name);
}

std::string ViewController::description() const {
    char address[32];
    // The address tells apart two instances of the same class in log lines.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}

// ---- The view

std::shared_ptr<View> ViewController::view() {
    loadViewIfNeeded();
    return m_view;
}

void ViewController::loadViewIfNeeded() {
    assertMainThread();
    // Loads only while no view is set; after setView(nullptr), the next call loads again and calls
    // viewDidLoad again.
    if (m_view) {
        return;
    }
    // An override may forget to call setView; the base version then makes the default view.
    loadView();
    if (!m_view) {
        // A loadView that made no view still leaves one, as the platform does.
        ViewController::loadView();
    }
    viewDidLoad();
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    // Setting the same view is a no-op. Otherwise the old view's back link is cleared before the
    // new view is linked. sharedController() requires this controller to be owned by a shared_ptr,
    // as create() ensures.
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
    // A loader that returns null falls through to the plain default view.
    if (m_viewLoader) {
        if (auto view = m_viewLoader(*this)) {
            setView(view);
            return;
        }
    }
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

// ---- Appearance

bool ViewController::shouldAutomaticallyForwardAppearanceMethods() const {
    return true;
}

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() {
    // Returned by value, so the loops in begin and endAppearanceTransition run over a copy even if
    // a hook adds or removes children.
    return m_children;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // Kept alive for the whole call.
    auto self = sharedController();  // a hook may drop the last other reference
    if (isAppearing) {
        // A repeated begin is ignored: begin(true) twice calls viewWillAppear once. A begin in the
        // opposite direction is accepted, so an appearing controller can turn to disappearing
        // before it has appeared.
        if (m_appearance == Appearance::appearing || m_appearance == Appearance::appeared) {
            return;
        }
        m_appearance = Appearance::appearing;
        m_transitionAnimated = animated;
        // The view is loaded before viewWillAppear so that the hook can use it.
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
    // Children begin after their parent's hook has run, with the same direction and animated flag.
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (const auto& child : childrenForAppearance()) {
            child->beginAppearanceTransition(isAppearing, animated);
        }
    }
}

void ViewController::endAppearanceTransition() {
    auto self = sharedController();
    // The animated flag comes from the matching begin.
    bool animated = m_transitionAnimated;
    bool appeared = false;
    // An end with no begin pending (state appeared or disappeared) calls no hook and is not
    // forwarded.
    if (m_appearance == Appearance::appearing) {
        m_appearance = Appearance::appeared;
        viewDidAppear(animated);
        appeared = true;
        // Runs before the children end, so a child that can become first responder then takes it
        // over from its parent.
        becomeFirstResponderAfterAppearing();
    } else if (m_appearance == Appearance::disappearing) {
        m_appearance = Appearance::disappeared;
        viewDidDisappear(animated);
        resignFirstResponderAfterDisappearing();
    } else {
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (const auto& child : childrenForAppearance()) {
            // A child that began with its parent ends with it; one added since has nothing to end.
            if (child->m_appearance == (appeared ? Appearance::appearing : Appearance::disappearing)) {
                child->endAppearanceTransition();
            }
        }
    }
}

void ViewController::becomeFirstResponderAfterAppearing() {
    // Nothing to do while the view is not loaded or not in a window.
    if (!m_view || !m_view->window()) {
        return;
    }
    // A view inside this one that is first responder (a text field being edited) keeps it.
    auto current = Responder::currentFirstResponder();
    if (auto view = std::dynamic_pointer_cast<View>(current);
        view && view->isDescendantOfView(m_view.get())) {
        return;
    }
    becomeFirstResponder();
}

void ViewController::resignFirstResponderAfterDisappearing() {
    auto current = Responder::currentFirstResponder();
    if (!current) {
        return;
    }
    // Either this controller resigns, or a view inside its root view resigns; a first responder
    // elsewhere is left alone.
    if (current.get() == this) {
        resignFirstResponder();
        return;
    }
    if (auto view = std::dynamic_pointer_cast<View>(current);
        view && m_view && view->isDescendantOfView(m_view.get())) {
        view->resignFirstResponder();
    }
}

// ---- Identity and navigation

void ViewController::setTitle(std::string title) {
    m_title = std::move(title);
    // An item that has not been made yet takes the current title when navigationItem() makes it.
    if (m_navigationItem) {
        m_navigationItem->setTitle(m_title);
    }
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!m_navigationItem) {
        m_navigationItem = NavigationItem::create(m_title);
    }
    return m_navigationItem;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller is not its own navigationController().
    for (auto up = parent(); up; up = up->parent()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(up)) {
            return navigation;
        }
    }
    return nullptr;
}

// ---- Children

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    // Null, self, or an existing child is ignored.
    if (!child || child.get() == this) {
        return;
    }
    if (child->parent().get() == this) {
        return;
    }
    // A child of another parent is moved: the old parent drops it (didMoveToParent(nullptr))
    // before willMoveToParent(this).
    child->removeFromParent();
    child->willMoveToParent(sharedController());
    m_children.push_back(child);
    // The parent owns its children through m_children; a child only points back weakly.
    child->m_parent = sharedController();
}

void ViewController::removeFromParent() {
    auto parent = this->parent();
    if (!parent) {
        return;
    }
    // Keeps this controller alive while the parent's strong reference is erased.
    auto self = sharedController();
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    m_parent.reset();
    didMoveToParent(nullptr);
}

void ViewController::willMoveToParent(const std::shared_ptr<ViewController>&) {}
void ViewController::didMoveToParent(const std::shared_ptr<ViewController>&) {}

// ---- Presentation

std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto top = sharedController();
    while (auto up = top->parent()) {
        top = up;
    }
    return top;
}

std::shared_ptr<ViewController> ViewController::presentationContext(ModalPresentationStyle style) {
    if (style == ModalPresentationStyle::currentContext) {
        // Walks from this controller upwards; the first one that defines a context wins, and when
        // none does, the root is used, as for every other style.
        for (auto vc = sharedController(); vc; vc = vc->parent()) {
            if (vc->m_definesPresentationContext) {
                return vc;
            }
        }
    }
    return rootAncestor();
}

void ViewController::present(const std::shared_ptr<ViewController>& controller,
                             bool animated,
                             std::function<void()> completion) {
    assertMainThread();
    if (!controller) {
        return;
    }
    auto presenter = presentationContext(controller->m_modalPresentationStyle);
    // Names the asking controller in log lines only when another controller presents for it.
    std::string from = presenter.get() == this ? "" : " (from " + describe(*this) + ")";
    // Checks run in order and the first one that fails logs and returns, dropping the completion.
    // Example: presenting one's own child fails here, because the child's rootAncestor() is the
    // presenter.
    if (controller.get() == this || controller->rootAncestor() == presenter) {
        log::line("Application tried to present modally a view controller " + describe(*controller) +
                  " that is part of the presenting view controller's hierarchy " + describe(*presenter) +
                  ".");
        return;
    }
    if (auto existing = controller->m_presenting.lock()) {
        log::line("Application tried to present modally a view controller " + describe(*controller) +
                  " that is already being presented by " + describe(*existing) + ".");
        return;
    }
    if (controller->parent()) {
        log::line("Application tried to present modally a view controller " + describe(*controller) +
                  " that has a parent view controller " + describe(*controller->parent()) + ".");
        return;
    }
    if (presenter->m_presented) {
        log::line("Attempt to present " + describe(*controller) + " on " + describe(*presenter) + from +
                  " which is already presenting " + describe(*presenter->m_presented) + ".");
        return;
    }
    // The presenter's view is checked as it is, without being loaded.
    if (!presenter->m_view || !presenter->m_view->window()) {
        log::line("Attempt to present " + describe(*controller) + " on " + describe(*presenter) + from +
                  " whose view is not in the window hierarchy.");
        return;
    }
    auto presentation = PresentationController::make(controller);
    presentation->presentFrom(presenter, animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    assertMainThread();
    auto self = sharedController();
    // This view controller or the ancestor that presents for it.
    for (auto vc = self; vc; vc = vc->parent()) {
        if (vc->m_presented) {
            PresentationController::dismissFrom(vc, animated, std::move(completion));
            return;
        }
    }
    // Else the presented view controller this one lies in is dismissed by its presenter.
    auto top = rootAncestor();
    if (auto presenter = top->m_presenting.lock()) {
        PresentationController::dismissFrom(presenter, animated, std::move(completion));
    }
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // Walks this controller, then its parents; the first one that presents wins.
    for (const ViewController* vc = this; vc != nullptr; vc = vc->m_parent.lock().get()) {
        if (vc->m_presented) {
            return vc->m_presented;
        }
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    for (const ViewController* vc = this; vc != nullptr; vc = vc->m_parent.lock().get()) {
        if (auto presenting = vc->m_presenting.lock()) {
            return presenting;
        }
    }
    return nullptr;
}

std::shared_ptr<PresentationController> ViewController::presentationController() const {
    for (const ViewController* vc = this; vc != nullptr; vc = vc->m_parent.lock().get()) {
        // Only a presentation controller that has a presenting view controller, that is one in
        // use, counts.
        if (vc->m_presentationController && vc->m_presentationController->presentingViewController()) {
            return vc->m_presentationController;
        }
    }
    if (m_presentationController && m_modalPresentationStyle == ModalPresentationStyle::popover) {
        return m_presentationController;  // a popover's, made ahead of its presentation
    }
    return nullptr;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
    if (m_modalPresentationStyle != ModalPresentationStyle::popover) {
        return nullptr;
    }
    auto popover = std::dynamic_pointer_cast<PopoverPresentationController>(m_presentationController);
    if (!popover) {
        popover = std::shared_ptr<PopoverPresentationController>(
            new PopoverPresentationController(sharedController()));
        // The new popover is stored only when the stored controller is not in use, so a running
        // presentation keeps its own controller.
        if (!m_presentationController || !m_presentationController->presentingViewController()) {
            m_presentationController = popover;
        }
    }
    return popover;
}

// ---- Platform queries

bool ViewController::shouldAutorotate() const {
    return true;
}

StatusBarStyle ViewController::preferredStatusBarStyle() const {
    return StatusBarStyle::defaultStyle;
}

// ---- Responder

bool ViewController::canBecomeFirstResponder() {
    if (auto hook =
            ViewControllerHooks::canBecomeFirstResponderHook()) {  // a copy: the hook may replace itself
        // The hook's answer is optional: an empty answer defers to Responder.
        if (auto answer = hook(*this)) {
            return *answer;
        }
    }
    return Responder::canBecomeFirstResponder();
}

bool ViewController::becomeFirstResponder() {
    // Does not load the view; a controller whose view is not loaded refuses.
    if (!m_view || !m_view->window()) {
        return false;
    }
    return Responder::becomeFirstResponder();
}

void ViewController::motionEnded(EventSubtype motion, const Event& event) {
    if (auto hook = ViewControllerHooks::motionEndedHook()) {
        // Kept alive while the hook runs.
        auto self = sharedController();
        if (hook(*this, motion, event)) {
            return;
        }
    }
    Responder::motionEnded(motion, event);
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    // The root view's superview comes first, then the parent. A controller whose root view has no
    // superview and that has no parent has no next responder.
    if (m_view) {
        if (auto superview = m_view->superview()) {
            return superview;
        }
    }
    return parent();
}

}  // namespace platform
