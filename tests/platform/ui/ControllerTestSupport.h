#pragma once

// Helpers shared by the view-controller tests: a view controller that records its life cycle, and a
// stage (a shown key window with a root view controller) that puts the process-wide state back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerHooks.h"
#include "platform/ui/Window.h"

namespace vc_test {

using Log = std::vector<std::string>;

// Appends "<name>.<hook>" to a shared log for each life-cycle hook (layout hooks left out).
class StageController : public platform::ViewController {
public:
    static std::shared_ptr<StageController> create(std::string name, std::shared_ptr<Log> log) {
        auto controller = std::shared_ptr<StageController>(new StageController);
        controller->m_name = std::move(name);
        controller->m_log = std::move(log);
        return controller;
    }
    const std::string& name() const { return m_name; }

    void viewDidLoad() override { record("didLoad"); }
    void viewWillAppear(bool) override { record("willAppear"); }
    void viewDidAppear(bool) override { record("didAppear"); }
    void viewWillDisappear(bool) override { record("willDisappear"); }
    void viewDidDisappear(bool) override { record("didDisappear"); }

private:
    StageController() = default;
    void record(const std::string& what) { m_log->push_back(m_name + "." + what); }
    std::string m_name;
    std::shared_ptr<Log> m_log;
};

// Runs the main run loop's virtual clock forward.
inline void advance(platform::TimeInterval seconds) {
    platform::RunLoop::main().advance(seconds);
}

// Ends whatever transition is left and puts back the process-wide state that the tests change: the
// view-controller hooks, the first responder and the device profile.
class ControllerTest : public ::testing::Test {
protected:
    void TearDown() override {
        advance(5);
        if (window) {
            window->setHidden(true);
        }
        window.reset();
        platform::ViewControllerHooks::setCanBecomeFirstResponderHook(nullptr);
        platform::ViewControllerHooks::setMotionEndedHook(nullptr);
        if (auto current = platform::Responder::currentFirstResponder()) {
            current->resignFirstResponder();
        }
        platform::DeviceProfile::setCurrent(m_savedProfile);
        advance(5);
    }

    // Shows a key window (of the current profile's screen) with `root` as its root view controller.
    void show(const std::shared_ptr<platform::ViewController>& root) {
        window = platform::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    void usePad() { platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named("ipad")); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<platform::Window> window;

private:
    platform::DeviceProfile m_savedProfile = platform::DeviceProfile::current();
};

}  // namespace vc_test
