// A small application for the end-to-end test of the host window: a blue button and a red status
// bar below it. Tapping the button turns the bar green and its text to "Tapped". The life-cycle
// calls are printed, so that the test sees the application quit through them.
#include <memory>

#include "platform/foundation/Log.h"
#include "platform/host/ApplicationMain.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;

class DemoController : public ViewController {
public:
    static std::shared_ptr<DemoController> create() {
        return std::shared_ptr<DemoController>(new DemoController);
    }

    void viewDidLoad() override {
        ViewController::viewDidLoad();
        auto root = view();
        root->setBackgroundColor(Color::whiteColor());
        Float width = Screen::main().bounds().width();

        auto button = Button::create(ButtonType::custom, { (width - 240) / 2, 300, 240, 100 });
        button->setTitle("Tap me");
        button->setBackgroundColor(Color::blueColor());
        root->addSubview(button);

        m_status = Label::create({ 0, 480, width, 120 });
        m_status->setText("Waiting");
        m_status->setTextAlignment(TextAlignment::center);
        m_status->setBackgroundColor(Color::redColor());
        root->addSubview(m_status);

        button->addTarget(sharedController(), ControlEvent::touchUpInside,
                          [](ViewController& self, Control&) {
                              auto& demo = static_cast<DemoController&>(self);
                              demo.m_status->setBackgroundColor(Color::greenColor());
                              demo.m_status->setText("Tapped");
                              log::out("demo: tapped\n");
                          });
    }

private:
    DemoController() = default;
    std::shared_ptr<Label> m_status;
};

class DemoDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application&) override {
        m_window = Window::create();
        m_window->setRootViewController(DemoController::create());
        m_window->makeKeyAndVisible();
        log::out("demo: launched\n");
        return true;
    }
    void applicationDidBecomeActive(Application&) override { log::out("demo: didBecomeActive\n"); }
    void applicationWillResignActive(Application&) override { log::out("demo: willResignActive\n"); }
    void applicationDidEnterBackground(Application&) override { log::out("demo: didEnterBackground\n"); }
    void applicationWillTerminate(Application&) override { log::out("demo: willTerminate\n"); }

private:
    std::shared_ptr<Window> m_window;
};

}  // namespace

int main(int argc, char** argv) {
    return platform::applicationMain(argc, argv, [] { return std::make_shared<DemoDelegate>(); });
}
