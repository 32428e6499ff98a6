/*
 * Runs the application singleton. It owns the window scenes, lists windows by level, tracks the
 * key window, and drives life-cycle state with delegate calls and notifications. A touch event
 * binds each new touch to the hit view in the front-most shown window, and feeds gesture
 * recognizers before views. View delivery is cancelled for touches a recognizer has taken. Motion
 * events go to the first responder or a fallback. The application also records URL opens and takes
 * screen snapshots, which screenshots save off the main thread.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowScene.h"

namespace platform {

Application& Application::shared() {
    // Never destroyed: windows and views may still refer to it while the process exits.
    static auto* application = new std::shared_ptr<Application>(new Application);  // NOLINT
    // Every call returns the same object, created on first use and owned by a shared_ptr so that
    // shared_from_this() works.
    return **application;
}

Application::Application() {
    // The application starts with one scene, and addWindow() puts every window into the first
    // scene.
    m_scenes.push_back(WindowScene::create());
}

Application::~Application() = default;

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& scene : m_scenes) {
        auto windows = scene->windows();
        all.insert(all.end(), windows.begin(), windows.end());
    }
    // stable_sort keeps scene and insertion order among equal levels, so the list runs back to
    // front. Example: levels 0, 1, 0 become the first 0, the second 0, then 1.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return all;
}

std::vector<std::shared_ptr<Window>> Application::shownWindows() const {
    auto shown = windows();
    // A window that is hidden or placed inside another view is not shown as a window of its own.
    std::erase_if(shown, [](const auto& window) { return window->isHidden() || window->superview(); });
    return shown;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    auto& scene = m_scenes.front();
    auto& list = scene->m_windows;
    // Expired weak references are pruned on each add, so dead windows do not pile up in the list.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
               list.end());
    list.push_back(window);
    window->m_scene = scene;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    auto old = keyWindow();
    // Setting the current key window again sends no resign or become calls.
    if (old == window) {
        return;
    }
    // The new window is stored before the old one resigns, so during resignKeyWindow() the
    // application already holds the new key window.
    m_keyWindow = window;
    if (old) {
        old->resignKeyWindow();
    }
    if (window) {
        window->becomeKeyWindow();
    }
}

void Application::windowWasHidden(const std::shared_ptr<Window>& window) {
    if (keyWindow() != window) {
        return;
    }
    // The front-most window still showing takes over as key window.
    auto shown = shownWindows();
    // Shown windows are searched from the front, the highest level, backwards, skipping the window
    // being hidden.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (*it != window) {
            setKeyWindow(*it);
            return;
        }
    }
    // When no other window shows, the application is left with no key window and the hidden window
    // resigns.
    m_keyWindow.reset();
    window->resignKeyWindow();
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    m_delegate = std::move(delegate);
}

std::shared_ptr<Responder> Application::nextResponder() const {
    // A delegate that is a Responder follows the application in the responder chain; otherwise the
    // chain ends here.
    return std::dynamic_pointer_cast<Responder>(m_delegate);
}

// ---- Life cycle

void Application::setState(ApplicationState state) {
    m_state = state;
    // inactive maps to foregroundInactive, and every scene gets the same activation state.
    SceneActivationState sceneState = SceneActivationState::foregroundInactive;
    if (state == ApplicationState::active) {
        sceneState = SceneActivationState::foregroundActive;
    } else if (state == ApplicationState::background) {
        sceneState = SceneActivationState::background;
    }
    for (const auto& scene : m_scenes) {
        scene->m_activationState = sceneState;
    }
}

void Application::post(const char* name) {
    NotificationCenter::defaultCenter().post(name, this);
}

void Application::becomeActive() {
    assertMainThread();
    // State changes before the calls, so the delegate and observers already see the application
    // active.
    setState(ApplicationState::active);
    if (auto delegate = m_delegate) {
        delegate->applicationDidBecomeActive(*this);
    }
    post(didBecomeActiveNotification);
}

void Application::resignActive() {
    assertMainThread();
    if (auto delegate = m_delegate) {
        delegate->applicationWillResignActive(*this);
    }
    post(willResignActiveNotification);
    // State drops to inactive only after the delegate and observers are told, so they still see it
    // active.
    setState(ApplicationState::inactive);
}

void Application::enterBackground() {
    assertMainThread();
    // State changes first, so the delegate and observers already see background.
    setState(ApplicationState::background);
    if (auto delegate = m_delegate) {
        delegate->applicationDidEnterBackground(*this);
    }
    post(didEnterBackgroundNotification);
}

void Application::enterForeground() {
    assertMainThread();
    if (auto delegate = m_delegate) {
        delegate->applicationWillEnterForeground(*this);
    }
    post(willEnterForegroundNotification);
    // State changes only after the calls, so during willEnterForeground the state is still
    // background.
    setState(ApplicationState::inactive);
}

void Application::terminate() {
    assertMainThread();
    if (auto delegate = m_delegate) {
        delegate->applicationWillTerminate(*this);
    }
    // Terminating leaves the state as it was.
    post(willTerminateNotification);
}

void Application::userDidTakeScreenshot() {
    assertMainThread();
    // The screen as it is now, before observers of the notification change it; the PNG is written
    // off the main thread.
    if (auto screen = snapshotScreen()) {
        // The capture time goes with the image, and a failed save only logs a line.
        Date taken = Date::now();
        DispatchQueue::global()->async([screen = std::move(screen), taken] {
            MediaError error;
            if (!PhotoLibrary::saveImage(*screen, taken, &error)) {
                log::linef("The screenshot was not saved: %s", error.message.c_str());
            }
        });
    }
    post(userDidTakeScreenshotNotification);
}

// ---- Events

void Application::sendEvent(const Event& event) {
    assertMainThread();
    // shared_from_this() needs the application to be owned by a shared_ptr, as shared() arranges.
    auto self = shared_from_this();
    if (event.type() == EventType::touches) {
        sendTouches(event);
    } else {
        sendMotion(event);
    }
}

void Application::sendTouches(const Event& event) {
    // A touch that begins is bound to the view under it, in the front-most window that takes it.
    for (const auto& touch : event.allTouches()) {
        // Only touches that begin and are not yet bound are hit-tested; later phases keep the view
        // they began in.
        if (touch->phase() != TouchPhase::began || touch->view()) {
            continue;
        }
        auto all = windows();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            const auto& window = *it;
            if (window->isHidden() || window->superview()) {
                continue;
            }
            // The screen location is mapped into the window's coordinates through the inverse of
            // its screen transform.
            Point local = window->transformToScreen().inverted().apply(touch->locationOnScreen());
            if (auto hit = window->hitTest(local, &event)) {
                touch->m_view = hit;
                touch->m_window = window;
                // Enabled recognizers are gathered once, when the touch begins, from the hit view
                // up through its superviews, nearest first.
                for (auto v = hit; v; v = v->superview()) {
                    for (const auto& recognizer : v->gestureRecognizers()) {
                        if (recognizer->isEnabled()) {
                            touch->m_recognizers.push_back(recognizer);
                        }
                    }
                }
                // The first window that returns a hit view takes the touch, and the windows behind
                // it are not tried.
                break;
            }
        }
    }

    // Recognizers first, each with its own touches of this event.
    std::vector<std::pair<std::shared_ptr<GestureRecognizer>, TouchSet>> byRecognizer;
    // Touches are grouped per recognizer, so each recognizer gets one deliver() call per event;
    // two fingers on a view with one recognizer give it a single call with both touches.
    for (const auto& touch : event.allTouches()) {
        for (const auto& recognizer : touch->m_recognizers) {
            auto found = std::find_if(byRecognizer.begin(), byRecognizer.end(),
                                      [&](const auto& entry) { return entry.first == recognizer; });
            if (found == byRecognizer.end()) {
                byRecognizer.push_back({ recognizer, { touch } });
            } else {
                found->second.push_back(touch);
            }
        }
    }
    for (const auto& [recognizer, touches] : byRecognizer) {
        recognizer->deliver(touches, event);
    }

    // Then the views, each with its touches of one phase.
    struct Delivery {
        std::shared_ptr<View> view;
        TouchPhase phase;
        TouchSet touches;
        TouchSet cancelled;
    };
    std::vector<Delivery> deliveries;
    for (const auto& touch : event.allTouches()) {
        auto view = touch->view();
        if (!view || touch->m_cancelledInView) {
            continue;
        }
        // Deliveries group by view and phase, so a view with one touch moving and one ending gets
        // two calls.
        auto found = std::find_if(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
            return d.view == view && d.phase == touch->phase();
        });
        if (found == deliveries.end()) {
            deliveries.push_back({ view, touch->phase(), {}, {} });
            found = deliveries.end() - 1;
        }
        // A touch is taken from its view once any of its recognizers that cancels touches in views
        // has begun, changed or ended.
        bool takenAway =
            std::any_of(touch->m_recognizers.begin(), touch->m_recognizers.end(), [](const auto& r) {
                auto state = r->state();
                return r->cancelsTouchesInView() &&
                       (state == GestureRecognizerState::began || state == GestureRecognizerState::changed ||
                        state == GestureRecognizerState::ended);
            });
        if (takenAway) {
            touch->m_cancelledInView = true;
            // A touch taken in the event where it began never reached the view, so the view gets
            // no cancel for it. Later phases get one touchesCancelled, and m_cancelledInView then
            // skips the touch for good.
            if (touch->phase() != TouchPhase::began) {
                found->cancelled.push_back(touch);
            }
            continue;
        }
        found->touches.push_back(touch);
    }
    for (const auto& delivery : deliveries) {
        // Cancelled touches are sent before the same delivery's other touches.
        if (!delivery.cancelled.empty()) {
            delivery.view->touchesCancelled(delivery.cancelled, event);
        }
        if (delivery.touches.empty()) {
            continue;
        }
        switch (delivery.phase) {
            case TouchPhase::began:
                delivery.view->touchesBegan(delivery.touches, event);
                break;
            case TouchPhase::moved:
            // Stationary touches are delivered as moved.
            case TouchPhase::stationary:
                delivery.view->touchesMoved(delivery.touches, event);
                break;
            case TouchPhase::ended:
                delivery.view->touchesEnded(delivery.touches, event);
                break;
            case TouchPhase::cancelled:
                delivery.view->touchesCancelled(delivery.touches, event);
                break;
        }
    }

    // Touches that are over leave their recognizers.
    for (const auto& touch : event.allTouches()) {
        if (touch->phase() != TouchPhase::ended && touch->phase() != TouchPhase::cancelled) {
            continue;
        }
        // clear() leaves the moved-from list surely empty before each recognizer is told the touch
        // has finished.
        auto recognizers = std::move(touch->m_recognizers);
        touch->m_recognizers.clear();
        for (const auto& recognizer : recognizers) {
            recognizer->touchesFinished({ touch });
        }
    }
}

void Application::sendMotion(const Event& event) {
    // Motion goes to the first responder, otherwise the key window's root view controller,
    // otherwise the key window, otherwise the application itself.
    std::shared_ptr<Responder> target = Responder::currentFirstResponder();
    if (!target) {
        if (auto window = keyWindow()) {
            target = window->rootViewController();
            if (!target) {
                target = window;
            }
        }
    }
    if (!target) {
        target = shared_from_this();
    }
    switch (event.motionPhase()) {
        case MotionPhase::began:
            target->motionBegan(event.subtype(), event);
            break;
        case MotionPhase::ended:
            target->motionEnded(event.subtype(), event);
            break;
        case MotionPhase::cancelled:
            target->motionCancelled(event.subtype(), event);
            break;
    }
}

// ---- URLs

void Application::openURL(const std::string& url, std::function<void(bool success)> completion) {
    assertMainThread();
    // Every URL is recorded whether or not it opens, and without a handler nothing opens.
    m_openedURLs.push_back(url);
    bool opened = m_openURLHandler ? m_openURLHandler(url) : false;
    if (completion) {
        // The completion is posted to the main run loop with the result, not called inside
        // openURL().
        RunLoop::main().post([completion = std::move(completion), opened] { completion(opened); });
    }
}

void Application::setOpenURLHandler(std::function<bool(const std::string& url)> handler) {
    m_openURLHandler = std::move(handler);
}

// ---- Snapshot

void Application::setCurrentScreenPictureSource(std::function<std::shared_ptr<Image>()> source) {
    assertMainThread();
    m_currentScreenPicture = std::move(source);
}

std::shared_ptr<Image> Application::snapshotScreen() {
    assertMainThread();
    // A source that is set and returns an image wins; a null result falls back to drawing the
    // windows.
    if (m_currentScreenPicture) {
        if (auto current = m_currentScreenPicture()) {
            return current;
        }
    }
    Screen& screen = Screen::main();
    auto context = ImageContext::begin(screen.bounds().size, false, screen.scale());
    // When the image context cannot begin, there is no snapshot.
    if (!context) {
        return nullptr;
    }
    // Windows draw back to front in level order, each laid out first so that pending layout shows
    // in the picture.
    for (const auto& window : windows()) {
        if (window->superview()) {
            continue;  // drawn with the view that holds it
        }
        window->layoutIfNeeded();
        Renderer::drawPlaced(context->context(), *window);
    }
    return ImageContext::finish(std::move(context));
}

}  // namespace platform
