#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewControllerHooks.h"
#include "tests/platform/ui/ControllerTestSupport.h"

using platform::AlertController;
using platform::Application;
using platform::Event;
using platform::EventSubtype;
using platform::MotionPhase;
using platform::NavigationController;
using platform::Responder;
using platform::ViewController;
using platform::ViewControllerHooks;
using vc_test::advance;
using vc_test::Log;
using vc_test::StageController;

namespace {

// A view controller with its own answer, which wins over the hook.
class Stubborn : public ViewController {
public:
    static std::shared_ptr<Stubborn> create() { return std::shared_ptr<Stubborn>(new Stubborn); }
    bool canBecomeFirstResponder() override { return false; }
    void motionEnded(EventSubtype, const Event&) override { ++motions; }
    int motions { 0 };

private:
    Stubborn() = default;
};

namespace nested::deeper {
template <typename T>
class Templated : public ViewController {
public:
    static std::shared_ptr<Templated> create() { return std::shared_ptr<Templated>(new Templated); }

private:
    Templated() = default;
};
}  // namespace nested::deeper

class HooksTest : public vc_test::ControllerTest {
protected:
    // The framework's additions: every view controller can become first responder (and the class
    // asked is recorded); motions are recorded by the view controller that received them.
    void installHooks(bool handleMotions = true) {
        ViewControllerHooks::setCanBecomeFirstResponderHook(
            [this](ViewController& vc) -> std::optional<bool> {
                asked.push_back(vc.className());
                return true;
            });
        ViewControllerHooks::setMotionEndedHook([this, handleMotions](ViewController& vc, EventSubtype motion,
                                                                      const Event&) {
            shaken.push_back(vc.className() + (motion == EventSubtype::motionShake ? ".shake" : ".other"));
            return handleMotions;
        });
    }
    static void shake() {
        Application::shared().sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::began));
        Application::shared().sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
    }
    std::vector<std::string> asked;
    std::vector<std::string> shaken;
};

}  // namespace

TEST_F(HooksTest, ClassNamesAreDemangledWithoutNamespaces) {
    EXPECT_EQ(StageController::create("x", log)->className(), "StageController");
    EXPECT_EQ(ViewController::create()->className(), "ViewController");
    EXPECT_EQ(NavigationController::create()->className(), "NavigationController");
    EXPECT_EQ(nested::deeper::Templated<std::vector<int>>::create()->className(),
              "Templated<std::vector<int, std::allocator<int> > >");
    auto description = ViewController::create()->description();
    EXPECT_EQ(description.rfind("<ViewController: 0x", 0), 0U) << description;
}

TEST_F(HooksTest, AHookReachesPlainViewControllersAndAnOverrideWins) {
    auto plain = ViewController::create();
    auto stubborn = Stubborn::create();
    EXPECT_FALSE(plain->canBecomeFirstResponder());  // the platform's answer without a hook
    installHooks();
    EXPECT_TRUE(plain->canBecomeFirstResponder());
    EXPECT_FALSE(stubborn->canBecomeFirstResponder());
    EXPECT_EQ(asked, (std::vector<std::string> { "ViewController" }));

    // A hook without an answer leaves the platform's.
    ViewControllerHooks::setCanBecomeFirstResponderHook([](ViewController&) { return std::nullopt; });
    EXPECT_FALSE(plain->canBecomeFirstResponder());
}

TEST_F(HooksTest, TheTopViewControllerBecomesFirstResponderWhenItAppears) {
    installHooks();
    auto menu = StageController::create("menu", log);
    auto navigation = NavigationController::create(menu);
    show(navigation);
    // Asked in the order they appeared; the last one (the top) keeps it.
    EXPECT_EQ(asked, (std::vector<std::string> { "NavigationController", "StageController" }));
    EXPECT_EQ(Responder::currentFirstResponder(), menu);

    auto board = StageController::create("board", log);
    navigation->pushViewController(board, true);
    EXPECT_EQ(Responder::currentFirstResponder(), menu);  // not before it has appeared
    advance(1);
    EXPECT_EQ(Responder::currentFirstResponder(), board);

    // An alert over it takes it while shown; afterwards the board has it back.
    auto alert = AlertController::create("Win!", "", platform::AlertControllerStyle::alert);
    alert->addAction(platform::AlertAction::create("Cancel", platform::AlertActionStyle::cancel));
    navigation->present(alert, false);
    EXPECT_EQ(Responder::currentFirstResponder(), alert);
    alert->tapAction(0);
    advance(1);
    EXPECT_EQ(Responder::currentFirstResponder(), board);

    // A popped view controller gives it up; the one below takes it when it reappears.
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(Responder::currentFirstResponder(), menu);

    // Without the hook, plain view controllers do not take it.
    ViewControllerHooks::setCanBecomeFirstResponderHook(nullptr);
    menu->resignFirstResponder();
    navigation->pushViewController(StageController::create("other", log), false);
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}

TEST_F(HooksTest, ShakesReachTheMotionHookThroughTheApplication) {
    installHooks();
    auto menu = StageController::create("menu", log);
    auto navigation = NavigationController::create(menu);
    show(navigation);
    shake();
    EXPECT_EQ(shaken, (std::vector<std::string> { "StageController.shake" }));

    // A motion the hook leaves goes on along the responder chain, up to the navigation controller.
    shaken.clear();
    installHooks(false);
    Application::shared().sendEvent(Event::motion(EventSubtype::none, MotionPhase::ended));
    EXPECT_EQ(shaken, (std::vector<std::string> { "StageController.other", "NavigationController.other" }));

    // A view controller that overrides motionEnded gets the motion itself.
    shaken.clear();
    auto stubborn = Stubborn::create();
    window->setRootViewController(stubborn);
    shake();
    EXPECT_EQ(stubborn->motions, 1);  // the key window's root gets motions when no one is first responder
    EXPECT_TRUE(shaken.empty());
}
