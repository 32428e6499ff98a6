/*
 * Each SetUp points the photo library at this test's own temporary folder and shows a window whose
 * root view controller presents the pickers. fillLibrary() saves three dated assets. present()
 * sets up a low-quality library picker reporting to m_recorder and returns once its thumbnails are
 * loaded. waitFor() runs the main loop until a condition holds or a minute passes. TearDown lets
 * the run loop finish pending dismissals before hiding the window.
 */
#pragma once

// The stage of the system media screens' tests: a shown window with a root view controller, the
// photo library in a temporary folder, a delegate that records what a picker answers, and the
// automation driver that taps like a finger.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/automation/AutomationDriver.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/system/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace media_screens {

using lumaro::testing::TempDirectory;
using lumaro::testing::TestVideo;
using platform::AutomationDriver;
using platform::Date;
using platform::ImagePickerController;
using platform::ImagePickerInfo;
using platform::PhotoLibrary;
using platform::RunLoop;
namespace infoKey = platform::imagePickerInfoKey;
namespace type = platform::typeIdentifier;

// Keeps every info a picker delivers and counts cancels. The tests expect no presented controller
// after Cancel, so the base class's cancel handling is relied on to dismiss the picker.
struct Recorder : platform::ImagePickerControllerDelegate {
    std::vector<ImagePickerInfo> picked;
    int cancels { 0 };
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                            const ImagePickerInfo& info) override {
        picked.push_back(info);
        // Dismissing here is what clears the root's presented controller after a pick.
        picker.dismiss(true);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override {
        ++cancels;
        ImagePickerControllerDelegate::imagePickerControllerDidCancel(picker);
    }
};

// Returns false if the condition is still false after 60 seconds of run loop.
inline bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, std::chrono::seconds(60));
}

class MediaScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // m_folder is new for each test, so every test starts with an empty library.
        PhotoLibrary::setFolder(m_folder / "Library");
        m_window = platform::Window::create();
        m_root = platform::ViewController::create();
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Five seconds lets animated dismissals and queued work finish before the window is
        // hidden.
        RunLoop::main().advance(5);
        m_window->setHidden(true);
        RunLoop::main().advance(1);
    }
    // The library holds, oldest first: a picture, a video, a picture.
    void fillLibrary() {
        auto picture = [](double red) {
            // An opaque 40 by 30 picture at scale 1; only the red channel differs between the
            // pictures, which tells them apart.
            auto context = platform::ImageContext::begin({ 40, 30 }, true, 1);
            context->context().fillRect({ 0, 0, 40, 30 }, platform::Color::rgba(red, 0.5, 0.5));
            return platform::ImageContext::finish(std::move(context));
        };
        TestVideo clip;
        // 320 by 240, so the low-quality transcode keeps the width at 320.
        clip.width = 320;
        clip.height = 240;
        ASSERT_TRUE(clip.write(m_folder / "Clip.mov"));
        // The dates 100, 200 and 300 fix the newest-first order the tests expect.
        ASSERT_TRUE(PhotoLibrary::saveImage(*picture(0.1), Date { 100 }));
        ASSERT_TRUE(PhotoLibrary::saveVideoFile(m_folder / "Clip.mov", Date { 200 }));
        ASSERT_TRUE(PhotoLibrary::saveImage(*picture(0.9), Date { 300 }));
    }
    std::shared_ptr<ImagePickerController> present(std::vector<std::string> types, bool editing) {
        auto picker = ImagePickerController::create();
        picker->setSourceType(platform::ImagePickerSourceType::photoLibrary);
        picker->setMediaTypes(std::move(types));
        picker->setVideoQuality(platform::ImagePickerQualityType::low);
        picker->setAllowsEditing(editing);
        picker->setDelegate(m_recorder);
        // Presented with animation, so one second is advanced before waiting for the thumbnails.
        m_root->present(picker, true);
        RunLoop::main().advance(1);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(waitFor([&] { return !picker->isLoadingThumbnails(); }));
        return picker;
    }

    TempDirectory m_folder;
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<platform::ViewController> m_root;
    std::shared_ptr<Recorder> m_recorder { std::make_shared<Recorder>() };
    AutomationDriver m_driver;
};

}  // namespace media_screens
