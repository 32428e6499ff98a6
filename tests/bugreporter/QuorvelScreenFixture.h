#pragma once

// The stage of the report screens' tests: a clean framework store, a device profile, and an active
// application whose key window shows a plain root view controller; time moves on the virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
#include "platform/automation/AutomationDriver.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace quorvel_test {

class QuorvelScreenFixture : public QuorvelTestFixture {
protected:
    void SetUp() override {
        QuorvelTestFixture::SetUp();
        useProfile("iphone");
    }

    void TearDown() override {
        if (root) {
            root->dismiss(false);
        }
        settle(5);
        if (window) {
            window->setHidden(true);
        }
        window.reset();
        root.reset();
        if (platform::Application::shared().applicationState() == platform::ApplicationState::active) {
            platform::Application::shared().resignActive();
        }
        settle(1);
        if (m_library) {
            platform::PhotoLibrary::setFolder(m_previousLibrary);
        }
        QuorvelTestFixture::TearDown();
    }

    // The named profile, with its screen's scale as the default image scale.
    static void useProfile(const std::string& name) {
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(name));
        platform::ImageContext::setDefaultScale(platform::DeviceProfile::current().screen.scale);
    }

    // A shown key window with a plain root view controller, the application active.
    void showRoot() {
        root = platform::ViewController::create();
        window = platform::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        if (platform::Application::shared().applicationState() != platform::ApplicationState::active) {
            platform::Application::shared().becomeActive();
        }
        settle();
    }

    static void settle(double seconds = 1) { platform::RunLoop::main().advance(seconds); }

    // What the root presents, as a navigation controller.
    std::shared_ptr<platform::NavigationController> presentedNavigation() const {
        return std::dynamic_pointer_cast<platform::NavigationController>(root->presentedViewController());
    }

    // The alert shown over `presenter`, if any.
    static std::shared_ptr<platform::AlertController> alertOver(const platform::ViewController& presenter) {
        return std::dynamic_pointer_cast<platform::AlertController>(presenter.presentedViewController());
    }

    // A details screen with `image` or `video`, presented in a navigation controller of its own (as
    // after a recording); `seconds` pass after the presentation.
    std::shared_ptr<quorvel::QuorvelFeedbackViewController> presentDetails(
        std::shared_ptr<platform::Image> image,
        std::optional<platform::URL> video = {},
        double seconds = 0.5) {
        auto details = quorvel::QuorvelFeedbackViewController::create();
        details->screenShotImage = std::move(image);
        details->selectedVideoURL = std::move(video);
        details->isRecordedView = true;
        quorvel::QuorvelThemedNavigation::presentOnRoot(quorvel::QuorvelThemedNavigation::make(details));
        settle(seconds);
        return details;
    }

    // A filled image of `size` points at `scale`.
    static std::shared_ptr<platform::Image> filledImage(platform::Size size,
                                                        platform::Color colour,
                                                        double scale = 1) {
        auto context = platform::ImageContext::begin(size, false, scale);
        context->context().fillRect({ 0, 0, size.width, size.height }, colour);
        return platform::ImageContext::finish(std::move(context));
    }

    // The photo library in a folder of this test's own (the process's library is put back after the
    // test), holding, oldest first, a TestVideo of two seconds (64 x 48) and a blue 40 x 30 picture.
    void fillPhotoLibrary() {
        m_library = std::make_unique<lumaro::testing::TempDirectory>();
        m_previousLibrary = platform::PhotoLibrary::folder();
        platform::PhotoLibrary::setFolder(*m_library / "Library");
        const auto clip = *m_library / "Clip.mp4";
        ASSERT_TRUE(lumaro::testing::TestVideo {}.write(clip));
        ASSERT_TRUE(platform::PhotoLibrary::saveVideoFile(clip, platform::Date { 100 }));
        ASSERT_TRUE(platform::PhotoLibrary::saveImage(*filledImage({ 40, 30 }, platform::Color::blueColor()),
                                                      platform::Date { 200 }));
    }

    // Runs the main run loop (on the real clock) until `done` holds, for work done on other threads.
    static bool waitFor(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, std::chrono::seconds(60));
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::Window> window;
    platform::AutomationDriver driver;

private:
    std::unique_ptr<lumaro::testing::TempDirectory> m_library;
    std::filesystem::path m_previousLibrary;
};

}  // namespace quorvel_test
