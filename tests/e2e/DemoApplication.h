#pragma once

// What the demo applications share: a screen whose white root view a subclass fills, and a delegate
// that shows that screen in a key window of the main screen's size at launch.

#include <memory>

#include "platform/host/ApplicationMain.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace demo {

// A demo's one screen: `build` fills the white root view, laid out for the main screen's width.
template <typename Derived>
class DemoScreen : public platform::ViewController {
public:
    static std::shared_ptr<Derived> create() { return std::shared_ptr<Derived>(new Derived); }

    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        view()->setBackgroundColor(platform::Color::whiteColor());
        build(*view(), platform::Screen::main().bounds().width());
    }

protected:
    DemoScreen() = default;
    virtual void build(platform::View& root, platform::Float width) = 0;
};

// Shows Screen in a key window at launch; `launched` runs once the window is visible.
template <typename Screen>
class DemoDelegate : public platform::ApplicationDelegate {
public:
    bool didFinishLaunching(platform::Application&) override {
        m_window = platform::Window::create();
        m_window->setRootViewController(Screen::create());
        m_window->makeKeyAndVisible();
        launched();
        return true;
    }

protected:
    virtual void launched() {}

private:
    std::shared_ptr<platform::Window> m_window;
};

// The application's main loop with Delegate.
template <typename Delegate>
int runDemo(int argc, char** argv) {
    return platform::applicationMain(argc, argv, [] { return std::make_shared<Delegate>(); });
}

}  // namespace demo
