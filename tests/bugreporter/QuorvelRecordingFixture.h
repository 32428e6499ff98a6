#pragma once

// The stage of the screen-recording tests: the report screens' stage with a loopback reporting service
// and full photo access, helpers
// that put videos and pictures into the device's photo library, and the shared recording object put
// back to its first state (its stop window hidden and without actions, the pen off).

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "bugreporter/QuorvelCustomExtenstion.h"
#include "bugreporter/QuorvelStopVideoRecordingWindow.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/bugreporter/QuorvelLoopbackScreenFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestVideo.h"

namespace quorvel_test {

class QuorvelRecordingFixture : public QuorvelLoopbackScreenFixture {
protected:
    void SetUp() override {
        QuorvelLoopbackScreenFixture::SetUp();
        platform::PhotoLibrary::setFolder(files.path() / "library");
        platform::PhotoLibrary::setAuthorizationStatus(platform::PhotoAuthorizationStatus::Authorized);
        recording = quorvel::QuorvelCustomExtenstion::sharedInstance();
        auto& stop = *recording->stopButtonWindow;
        stop.onStopClick = nullptr;
        stop.onPencilClick = nullptr;
        stop.isPencilButtonClicked = false;
        stop.pencilButton->setTitle("Pen");
        recording->setStopRecordingCompletion(nullptr);
    }

    void TearDown() override {
        platform::BroadcastSheet::cancel();
        if (platform::Screen::main().isCaptured()) {
            platform::Screen::main().setCaptured(false);
        }
        settleBackground();
        recording->stopButtonWindow->overlayWindow->removeFromSuperview();
        QuorvelLoopbackScreenFixture::TearDown();
    }

    // A small video in the library under `name`, created at `seconds` after 1970.
    void addVideo(const std::string& name, double seconds) {
        lumaro::testing::TestVideo video;
        video.container = name.ends_with(".MOV") || name.ends_with(".mov") ? "mov" : "mp4";
        const auto source = files.path() / "sources" / std::to_string(m_written++) / name;
        std::filesystem::create_directories(source.parent_path());
        ASSERT_TRUE(video.write(source));
        ASSERT_TRUE(platform::PhotoLibrary::saveVideoFile(source, { seconds }));
    }
    void addPicture(double seconds) {
        ASSERT_TRUE(platform::PhotoLibrary::saveImage(*filledImage({ 20, 20 }, platform::Color::redColor()),
                                                      { seconds }));
    }

    // Lets work on the global queue (image manager, export) finish, and the main queue run what it
    // handed over; virtual time does not move.
    static void settleBackground() {
        for (int i = 0; i < 3; ++i) {
            platform::RunLoop::main().runUntilIdle();
            platform::DispatchQueue::waitUntilGlobalQueueIsIdle(60);
        }
        platform::RunLoop::main().runUntilIdle();
    }

    // The pen's canvases on `host`.
    static std::size_t canvases(const platform::View& host) {
        std::size_t count = 0;
        for (const auto& view : host.subviews()) {
            if (view->tag() == quorvel::QuorvelCustomExtenstion::canvasTag &&
                dynamic_cast<platform::CanvasView*>(view.get())) {
                ++count;
            }
        }
        return count;
    }

    std::string pencilTitle() const {
        return recording->stopButtonWindow->pencilButton->titleForState(platform::ControlState::normal)
            .value_or("");
    }
    bool stopWindowShown() const {
        const auto& overlay = recording->stopButtonWindow->overlayWindow;
        return !overlay->isHidden() && overlay->superview() != nullptr;
    }

    lumaro::testing::TempDirectory files;
    std::shared_ptr<quorvel::QuorvelCustomExtenstion> recording;

private:
    int m_written { 0 };
};

}  // namespace quorvel_test
