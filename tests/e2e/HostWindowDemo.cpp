// A small application for the end-to-end test of the host window: a blue button and a red status
// bar below it, and a text field below that. Tapping the button turns the bar green and its text to
// "Tapped"; every typed change of the field's text is printed. The life-cycle calls are printed, so
// that the test sees the application quit through them.
#include <memory>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/e2e/DemoApplication.h"

namespace {

using namespace platform;

class DemoController : public demo::DemoScreen<DemoController> {
    friend class demo::DemoScreen<DemoController>;

protected:
    void build(View& root, Float width) override {
        auto button = Button::create(ButtonType::custom, { (width - 240) / 2, 300, 240, 100 });
        button->setTitle("Tap me");
        button->setBackgroundColor(Color::blueColor());
        root.addSubview(button);

        m_status = Label::create({ 0, 480, width, 120 });
        m_status->setText("Waiting");
        m_status->setTextAlignment(TextAlignment::center);
        m_status->setBackgroundColor(Color::redColor());
        root.addSubview(m_status);
        auto field = TextField::create({ 20, 660, width - 40, 60 });
        field->setBackgroundColor(Color::lightGrayColor());
        root.addSubview(field);
        field->addTarget(sharedController(), ControlEvent::editingChanged,
                         [](ViewController&, Control& sender) {
                             log::out("demo: text " + static_cast<TextField&>(sender).text() + "\n");
                         });

        button->addTarget(sharedController(), ControlEvent::touchUpInside,
                          [](ViewController& self, Control&) {
                              auto& screen = static_cast<DemoController&>(self);
                              screen.m_status->setBackgroundColor(Color::greenColor());
                              screen.m_status->setText("Tapped");
                              log::out("demo: tapped\n");
                          });
    }

private:
    DemoController() = default;
    std::shared_ptr<Label> m_status;
};

// The life-cycle calls are printed, so that the test sees the application quit through them.
class DemoDelegate : public demo::DemoDelegate<DemoController> {
public:
    void applicationDidBecomeActive(Application&) override { log::out("demo: didBecomeActive\n"); }
    void applicationWillResignActive(Application&) override { log::out("demo: willResignActive\n"); }
    void applicationDidEnterBackground(Application&) override { log::out("demo: didEnterBackground\n"); }
    void applicationWillTerminate(Application&) override { log::out("demo: willTerminate\n"); }

protected:
    void launched() override { log::out("demo: launched\n"); }
};

}  // namespace

int main(int argc, char** argv) {
    return demo::runDemo<DemoDelegate>(argc, argv);
}
