/*
 * Shared test helpers. Views and controllers log each hook that reaches them into a log they
 * share, which lets a test see the order in which hooks fire across several objects. Finger feeds
 * one touch through its phases to the application. Pixel checks read an image at a point and
 * compare colours within a small tolerance. EXPECT_PIXEL combines colorAt, colorNear and describe
 * into one gtest assertion that prints the colour it found.
 */
#pragma once

// Helpers shared by the interface tests: views that record what reaches them, touch sending and
// pixel checks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui_test {

// Appends "<name>.<what>" to a shared log for every responder hook that reaches it, then passes the
// event on as the base class does.
class RecordingView : public platform::View {
public:
    static std::shared_ptr<RecordingView> create(std::string name,
                                                 const platform::Rect& frame,
                                                 std::shared_ptr<std::vector<std::string>> log) {
        // Name and log are filled in before the view is returned; every view given the same log
        // appends to one sequence.
        auto view = std::shared_ptr<RecordingView>(new RecordingView(frame));
        view->m_name = std::move(name);
        view->m_log = std::move(log);
        return view;
    }
    bool handlesTouches { false };  // true: touches stop here

    // Logs before the handlesTouches check, so a view that stops touches still appears in the log.
    void touchesBegan(const platform::TouchSet& t, const platform::Event& e) override {
        record("began");
        if (!handlesTouches) {
            View::touchesBegan(t, e);
        }
    }
    void touchesMoved(const platform::TouchSet& t, const platform::Event& e) override {
        record("moved");
        if (!handlesTouches) {
            View::touchesMoved(t, e);
        }
    }
    void touchesEnded(const platform::TouchSet& t, const platform::Event& e) override {
        record("ended");
        if (!handlesTouches) {
            View::touchesEnded(t, e);
        }
    }
    void touchesCancelled(const platform::TouchSet& t, const platform::Event& e) override {
        record("cancelled");
        if (!handlesTouches) {
            View::touchesCancelled(t, e);
        }
    }

private:
    using View::View;
    void record(const std::string& what) { m_log->push_back(m_name + "." + what); }
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
};

class RecordingController : public platform::ViewController {
public:
    static std::shared_ptr<RecordingController> create(std::string name,
                                                       std::shared_ptr<std::vector<std::string>> log) {
        // Built through new because the default constructor is private and make_shared cannot
        // reach it.
        auto controller = std::shared_ptr<RecordingController>(new RecordingController);
        controller->m_name = std::move(name);
        controller->m_log = std::move(log);
        return controller;
    }
    bool acceptsFirstResponder { false };

    // Lifecycle hooks only log and do not call the ViewController versions.
    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override { record("viewWillAppear"); }
    void viewDidAppear(bool) override { record("viewDidAppear"); }
    void viewWillDisappear(bool) override { record("viewWillDisappear"); }
    void viewDidDisappear(bool) override { record("viewDidDisappear"); }
    void viewWillLayoutSubviews() override { record("viewWillLayoutSubviews"); }
    void viewDidLayoutSubviews() override { record("viewDidLayoutSubviews"); }
    void touchesBegan(const platform::TouchSet&, const platform::Event&) override { record("touchesBegan"); }
    void touchesEnded(const platform::TouchSet&, const platform::Event&) override { record("touchesEnded"); }
    void motionBegan(platform::EventSubtype, const platform::Event&) override { record("motionBegan"); }
    // Shake motions get their own entry so a test can tell them from other motions.
    void motionEnded(platform::EventSubtype motion, const platform::Event&) override {
        record(motion == platform::EventSubtype::motionShake ? "motionEnded(shake)" : "motionEnded");
    }
    // Refuses first responder unless a test sets acceptsFirstResponder.
    bool canBecomeFirstResponder() override { return acceptsFirstResponder; }

private:
    RecordingController() = default;
    void record(const std::string& what) { m_log->push_back(m_name + "." + what); }
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
};

// Sends a touch through its phases at screen points, as a finger would.
struct Finger {
    // One touch object goes through every phase; copies of a Finger share it.
    std::shared_ptr<platform::Touch> touch;

    static Finger down(platform::Point at) {
        // A new touch at the point, sent as its own event; the returned Finger carries it into
        // later moves.
        Finger finger { platform::Touch::create(at) };
        platform::Application::shared().sendEvent(platform::Event::touches({ finger.touch }));
        return finger;
    }
    void moveTo(platform::Point to) const {
        touch->update(platform::TouchPhase::moved, to);
        platform::Application::shared().sendEvent(platform::Event::touches({ touch }));
    }
    // Lifts where the touch last was, so a finger that moved ends at its last point.
    void up() const { up(touch->locationOnScreen()); }
    void up(platform::Point at) const {
        touch->update(platform::TouchPhase::ended, at);
        platform::Application::shared().sendEvent(platform::Event::touches({ touch }));
    }
};

inline void tap(platform::Point at) {
    // Down and up at one point with no move between them.
    Finger::down(at).up();
}

// Allows up to two steps of 1/255 in any channel, alpha included; for example, 0.5 against 128/255
// differs by about 0.002.
inline bool colorNear(const platform::Color& a, const platform::Color& b, double tolerance = 2.0 / 255) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// Channel values with six decimals, used in failure messages.
inline std::string describe(const platform::Color& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) +
           ", " + std::to_string(c.alpha) + ")";
}

// The colour of the pixel under a point (in points) of an image.
inline platform::Color colorAt(const platform::Image& image, platform::Point p) {
    // Points become pixels by multiplying by the scale and truncating: 389.9 at scale 3 gives
    // 1169.7 and pixel 1169.
    return image.pixelColor(static_cast<int>(p.x * image.scale()), static_cast<int>(p.y * image.scale()));
}

// image and point are evaluated more than once, so pass expressions without side effects. A braced
// Point needs outer parentheses because its comma would otherwise split the macro arguments. The
// ui_test qualifiers let the macro work from any namespace.
#define EXPECT_PIXEL(image, point, expected)                                              \
    EXPECT_TRUE(ui_test::colorNear(ui_test::colorAt((image), (point)), (expected)))       \
        << "at (" << (point).x << ", " << (point).y                                       \
        << "): " << ui_test::describe(ui_test::colorAt((image), (point))) << " expected " \
        << ui_test::describe(expected)

}  // namespace ui_test
