/*
 * Tests for how touches and motion events travel the responder chain, and for
 * TapGestureRecognizer. Screenful builds a shown window whose controller holds recording views;
 * each recording object appends its name and callback to one shared Log, so a test drives a Finger
 * or a tap and compares the log's order. Entries from face come before card, and card before vc,
 * which shows events bubbling from the hit view up to its controller. Tests that set a delegate on
 * the shared Application clear it again at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Application;
using platform::Event;
using platform::EventSubtype;
using platform::GestureRecognizer;
using platform::MotionPhase;
using platform::Responder;
using platform::TapGestureRecognizer;
using platform::View;
using platform::Window;
using ui_test::Finger;
using ui_test::RecordingController;
using ui_test::RecordingView;

namespace {

using Log = std::vector<std::string>;

// A shown key window whose root view controller "vc" holds "card" (a view of its own) at
// (100, 100, 80, 80) with "face" inside it at (10, 10, 20, 20).
struct Screenful {
    // The log is shared by pointer, so every recording object and the test append to and read the
    // same vector.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Window> window = Window::create();
    std::shared_ptr<RecordingController> controller = RecordingController::create("vc", log);
    std::shared_ptr<RecordingView> card = RecordingView::create("card", { 100, 100, 80, 80 }, log);
    std::shared_ptr<RecordingView> face = RecordingView::create("face", { 10, 10, 20, 20 }, log);

    Screenful() {
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        controller->view()->addSubview(card);
        card->addSubview(face);
        // The log is cleared after setup, so tests see only the events they cause.
        log->clear();
    }
};

// The delegate is both a responder and the application delegate, so it can receive what the
// application passes on at the end of the chain.
class RecordingDelegate : public Responder, public platform::ApplicationDelegate {
public:
    static std::shared_ptr<RecordingDelegate> create(std::shared_ptr<Log> log) {
        auto delegate = std::shared_ptr<RecordingDelegate>(new RecordingDelegate);
        delegate->m_log = std::move(log);
        return delegate;
    }
    void touchesBegan(const platform::TouchSet&, const Event&) override {
        m_log->push_back("delegate.began");
    }
    void motionEnded(EventSubtype, const Event&) override { m_log->push_back("delegate.motionEnded"); }

private:
    RecordingDelegate() = default;
    std::shared_ptr<Log> m_log;
};

}  // namespace

TEST(ResponderChain, TouchesReachTheHitViewAndBubbleToItsViewController) {
    Screenful s;
    Finger finger = Finger::down({ 115, 115 });
    finger.moveTo({ 117, 116 });
    finger.up({ 300, 300 });  // ending elsewhere still goes to the view it began on
    EXPECT_EQ(*s.log, (Log { "face.began", "card.began", "vc.touchesBegan", "face.moved", "card.moved",
                             "face.ended", "card.ended", "vc.touchesEnded" }));
    EXPECT_EQ(finger.touch->view(), s.face);
    EXPECT_EQ(finger.touch->window(), s.window);
    // The up location (300, 300) minus the card's origin (100, 100) gives (200, 200) in card
    // coordinates.
    EXPECT_EQ(finger.touch->locationInView(s.card), (platform::Point { 200, 200 }));
    // A null view gives window coordinates; the previous location is the last move, not the down
    // point.
    EXPECT_EQ(finger.touch->previousLocationInView(nullptr), (platform::Point { 117, 116 }));

    // A view that handles its touches stops them.
    s.log->clear();
    s.card->handlesTouches = true;
    ui_test::tap({ 115, 115 });
    // With the card handling its touches, vc no longer logs anything.
    EXPECT_EQ(*s.log, (Log { "face.began", "card.began", "face.ended", "card.ended" }));
}

TEST(ResponderChain, UnhandledTouchesGoOnToWindowApplicationAndDelegate) {
    auto log = std::make_shared<Log>();
    auto delegate = RecordingDelegate::create(log);
    Application::shared().setDelegate(delegate);
    auto window = Window::create();
    auto view = View::create({ 0, 0, 50, 50 });
    window->addSubview(view);
    window->makeKeyAndVisible();
    // The chain runs from view to window to the shared application.
    EXPECT_EQ(view->nextResponder(), window);
    EXPECT_EQ(window->nextResponder().get(), &Application::shared());
    ui_test::tap({ 10, 10 });
    // The plain view and window do not log, so the touch passes through them until only the
    // delegate records it.
    EXPECT_EQ(*log, (Log { "delegate.began" }));
    // The application is shared across tests, so the delegate is removed here.
    Application::shared().setDelegate(nullptr);
}

TEST(ResponderChain, TouchesOutsideEveryWindowReachNoView) {
    Screenful s;
    s.window->setHidden(true);
    s.log->clear();
    Finger finger = Finger::down({ 115, 115 });
    finger.up();
    EXPECT_TRUE(s.log->empty());
    // A hidden window is not hit-tested, so the touch is attached to no view.
    EXPECT_EQ(finger.touch->view(), nullptr);
}

TEST(ResponderChain, FrontWindowTakesTheTouchFirst) {
    Screenful s;
    auto front = Window::create({ 100, 100, 50, 50 });
    front->setWindowLevel(platform::windowLevelAlert);
    auto inFront = RecordingView::create("front", { 0, 0, 50, 50 }, s.log);
    inFront->handlesTouches = true;
    front->addSubview(inFront);
    // Un-hiding shows the alert-level window without making it key; it covers the screen from
    // (100, 100) to (150, 150).
    front->setHidden(false);
    ui_test::tap({ 115, 115 });
    EXPECT_EQ(*s.log, (Log { "front.began", "front.ended" }));
    // Where the front window has no view, the window behind gets it.
    s.log->clear();
    // (170, 170) is outside the front window's 50 × 50 area but inside the card.
    ui_test::tap({ 170, 170 });
    EXPECT_EQ(s.log->front(), "card.began");
}

TEST(ResponderChain, MotionGoesToTheFirstResponderElseTheKeyWindowsRootController) {
    Screenful s;
    auto& app = Application::shared();
    app.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::began));
    app.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
    // With no first responder, the motion goes straight to the key window's root controller.
    EXPECT_EQ(*s.log, (Log { "vc.motionBegan", "vc.motionEnded(shake)" }));

    // A view that is first responder gets it, and passes it up to the controller.
    class Focusable : public View {
    public:
        static std::shared_ptr<Focusable> create() { return std::shared_ptr<Focusable>(new Focusable); }
        bool canBecomeFirstResponder() override { return true; }

    private:
        Focusable() : View(platform::Rect {}) {}
    };
    auto field = Focusable::create();
    EXPECT_FALSE(field->becomeFirstResponder());  // not in a window
    s.card->addSubview(field);
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(s.face->becomeFirstResponder());  // a plain view refuses
    s.log->clear();
    app.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
    // The field passes the motion up; only vc logs, because the field itself records nothing.
    EXPECT_EQ(*s.log, (Log { "vc.motionEnded(shake)" }));

    // Leaving the window gives up first responder.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);

    // A controller that can be first responder takes over from a field, which resigns.
    s.controller->acceptsFirstResponder = true;
    s.card->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(s.controller->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(field->resignFirstResponder());  // resigning when not first is harmless
    EXPECT_TRUE(s.controller->isFirstResponder());
}

TEST(ResponderChain, MotionWithoutKeyWindowReachesTheApplicationsDelegate) {
    auto log = std::make_shared<Log>();
    auto delegate = RecordingDelegate::create(log);
    Application::shared().setDelegate(delegate);
    // This test builds no window of its own, and the motion ends at the delegate.
    Application::shared().sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
    EXPECT_EQ(*log, (Log { "delegate.motionEnded" }));
    Application::shared().setDelegate(nullptr);
}

TEST(TapGestureRecognizer, RecognizesATapAndCancelsTheTouchInTheView) {
    Screenful s;
    int taps = 0;
    auto tapRecognizer = TapGestureRecognizer::create([&](GestureRecognizer& r) {
        ++taps;
        EXPECT_EQ(r.state(), platform::GestureRecognizerState::ended);
        // The tap at (120, 125) minus the card origin (100, 100) gives (20, 25).
        EXPECT_EQ(r.locationInView(s.card.get()), (platform::Point { 20, 25 }));
    });
    s.card->addGestureRecognizer(tapRecognizer);
    EXPECT_EQ(tapRecognizer->view(), s.card);

    ui_test::tap({ 120, 125 });  // lands on the face, inside the card
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(*s.log,
              (Log { "face.began", "card.began", "vc.touchesBegan", "face.cancelled", "card.cancelled" }));
    EXPECT_EQ(tapRecognizer->state(), platform::GestureRecognizerState::possible);  // ready again

    // Without cancelling, the view also sees the end.
    s.log->clear();
    tapRecognizer->setCancelsTouchesInView(false);
    ui_test::tap({ 120, 125 });
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(s.log->back(), "vc.touchesEnded");
}

TEST(TapGestureRecognizer, FailsWhenTheFingerMovesFarOrLiftsOutside) {
    Screenful s;
    int taps = 0;
    s.card->addGestureRecognizer(TapGestureRecognizer::create([&](GestureRecognizer&) { ++taps; }));
    struct Case {
        const char* what;
        platform::Point down;
        platform::Point moveTo;
        bool recognized;
    };
    const Case cases[] = {
        { "still", { 140, 140 }, { 140, 140 }, true },
        { "small wobble", { 140, 140 }, { 146, 146 }, true },
        { "moved 11 points", { 140, 140 }, { 151, 140 }, false },
        { "lifted outside the card", { 175, 140 }, { 183, 140 }, false },
        { "landed outside the card", { 40, 400 }, { 40, 400 }, false },
    };
    for (const auto& c : cases) {
        int before = taps;
        s.log->clear();
        Finger finger = Finger::down(c.down);
        finger.moveTo(c.moveTo);
        finger.up();
        EXPECT_EQ(taps - before, c.recognized ? 1 : 0) << c.what;
        // For failed cases that began on the card, the touch still ends normally and bubbles up to
        // vc.
        if (!c.recognized && c.down.x > 100 && c.down.y < 180) {
            EXPECT_EQ(s.log->back(), "vc.touchesEnded") << c.what << ": the view keeps its touch";
        }
    }
}

TEST(TapGestureRecognizer, AViewUnderTheTouchMayRefuseIt) {
    // As a button keeps its own taps from a recognizer of its superview.
    class Refusing : public View {
    public:
        static std::shared_ptr<Refusing> create() { return std::shared_ptr<Refusing>(new Refusing); }
        // Returns true only for the view's own recognizers, so the card's recognizer cannot begin
        // on a touch that lands here.
        bool gestureRecognizerShouldBegin(GestureRecognizer& r) override { return r.view().get() == this; }

    private:
        Refusing() : View(platform::Rect { 0, 0, 40, 40 }) {}
    };
    Screenful s;
    auto button = Refusing::create();
    // Added after face, the button lies on top of it, covering card points (0, 0) to (40, 40),
    // which is window (100, 100) to (140, 140).
    s.card->addSubview(button);
    int cardTaps = 0;
    s.card->addGestureRecognizer(TapGestureRecognizer::create([&](GestureRecognizer&) { ++cardTaps; }));
    // (105, 105) hits the button, so the card's tap is refused; (170, 170) hits the bare card and
    // is recognized.
    ui_test::tap({ 105, 105 });
    EXPECT_EQ(cardTaps, 0);
    ui_test::tap({ 170, 170 });
    EXPECT_EQ(cardTaps, 1);
}
