#include "bugreporter/QuorvelStopVideoRecordingWindow.h"

#include <limits>

#include "bugreporter/service/QuorvelLanguageServices.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace quorvel {

namespace {

using platform::Float;

// A round button of the window: a title (a localized English key) on a coloured disc. Its title font
// stays the button's default, the system font at the platform's standard button size.
std::shared_ptr<platform::Button> roundButton(const platform::Rect& frame,
                                              platform::Color background,
                                              std::string_view title) {
    auto button = platform::Button::create(platform::ButtonType::custom, frame);
    button->setBackgroundColor(background);
    button->setTitle(QuorvelLanguageServices::sharedInstance()->localizedString(title));
    button->layer()->setCornerRadius(std::min(frame.size.width, frame.size.height) / 2);
    button->setClipsToBounds(true);
    return button;
}

}  // namespace

std::shared_ptr<QuorvelStopVideoRecordingWindow> QuorvelStopVideoRecordingWindow::create() {
    std::shared_ptr<QuorvelStopVideoRecordingWindow> window(new QuorvelStopVideoRecordingWindow());
    std::weak_ptr<QuorvelStopVideoRecordingWindow> weak = window;
    window->stopButton->addAction(platform::ControlEvent::touchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) {
            self->stopRecording();
        }
    });
    window->pencilButton->addAction(platform::ControlEvent::touchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) {
            self->showPencilView();
        }
    });
    return window;
}

QuorvelStopVideoRecordingWindow::QuorvelStopVideoRecordingWindow()
    : stopButton(roundButton({ 0, 0, buttonSide, buttonSide }, platform::Color::redColor(), "Stop")),
      pencilButton(roundButton({ buttonSide + buttonGap, 0, buttonSide, buttonSide }, pencilColor, "Pen")) {
    const platform::Size screen = platform::Screen::main().bounds().size;
    overlayWindow = platform::Window::create(
        { screen.width - rightOffset, screen.height - bottomOffset, 2 * buttonSide + buttonGap, buttonSide });
    overlayWindow->setBackgroundColor(platform::Color::clearColor());
    // It floats over the application: listed after the application's own windows, so that the
    // application's first window (where it is placed, and whose root the framework presents on)
    // stays the application's.
    overlayWindow->setWindowLevel(platform::windowLevelNormal + 1);
    overlayWindow->addSubview(stopButton);
    overlayWindow->addSubview(pencilButton);
}

void QuorvelStopVideoRecordingWindow::show() {
    // The call keeps the window alive until the work has run.
    platform::DispatchQueue::main()->async([self = shared_from_this()] {
        auto overlay = self->overlayWindow;
        const unsigned transition = ++self->m_transitions;
        overlay->setTransform(platform::AffineTransform::scale(hiddenScale, hiddenScale));
        overlay->setAlpha(0);
        overlay->setHidden(false);
        overlay->makeKeyAndVisible();
        platform::View::animate(
            entranceDuration,
            [overlay] {
                overlay->setTransform(platform::AffineTransform::identity());
                overlay->setAlpha(1);
            },
            [self, transition](bool) {
                // An entrance that a later show() or hide() took over leaves the pulse to that one.
                if (self->m_transitions == transition) {
                    self->startPulse();
                }
            });
    });
}

void QuorvelStopVideoRecordingWindow::startPulse() {
    auto pulse = platform::BasicAnimation::create("transform.scale");
    pulse->setDuration(pulseDuration);
    pulse->setFromValue(1.0);
    pulse->setToValue(pulseScale);
    pulse->setTimingFunction(platform::TimingFunction::easeInEaseOut());
    pulse->setAutoreverses(true);
    // The largest finite count: the pulse runs until it is removed.
    pulse->setRepeatCount(std::numeric_limits<float>::max());
    overlayWindow->layer()->addAnimation(pulse, pulseAnimationUniqueIdentifier);
}

void QuorvelStopVideoRecordingWindow::hide(std::function<void()> completion) {
    platform::DispatchQueue::main()->async([self = shared_from_this(), completion = std::move(completion)] {
        auto overlay = self->overlayWindow;
        const unsigned transition = ++self->m_transitions;
        overlay->layer()->removeAnimationForKey(self->pulseAnimationUniqueIdentifier);
        platform::View::animate(
            entranceDuration,
            [overlay] {
                overlay->setTransform(platform::AffineTransform::scale(hiddenScale, hiddenScale));
                overlay->setAlpha(0);
            },
            [self, overlay, transition, completion](bool) {
                // A show() that came after this hide() wins: the window stays shown.
                if (self->m_transitions == transition) {
                    overlay->setHidden(true);
                }
                if (completion) {
                    completion();
                }
            });
    });
}

void QuorvelStopVideoRecordingWindow::stopRecording() {
    if (onStopClick) {
        onStopClick();
    }
}

void QuorvelStopVideoRecordingWindow::showPencilView() {
    if (onPencilClick) {
        onPencilClick();
    }
}

}  // namespace quorvel
