/*
 * Tests the recording sheet, which drives the shared screen recorder. Start runs a three-second
 * countdown on the run loop before capture begins, and presenting the sheet during a recording
 * offers Stop, which saves one video. The tests also cover cancelling, a start that cannot write,
 * the picker view that opens the sheet, and recording from a script. The fixture points the
 * recorder at the temporary container and counts the saves through its saver. TearDown returns the
 * shared singletons to idle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/automation/AutomationDriver.h"
#include "platform/automation/Script.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/system/SystemBroadcastPickerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::BroadcastSheet;
using platform::RunLoop;
using platform::Screen;
using platform::ScreenRecorder;

namespace {

// A white key window, the recorder in the test's container, and the videos it saves counted.
class BroadcastSheetTest : public ::testing::Test {
protected:
    // The run loop and the recorder are process-wide singletons, so TearDown must leave them idle
    // for the next test.
    RunLoop& loop = RunLoop::main();
    ScreenRecorder& recorder = ScreenRecorder::shared();
    platform::AutomationDriver driver;
    std::shared_ptr<platform::Window> window = platform::Window::create();
    // Incremented once per video the recorder hands to the saver.
    int saved = 0;

    void SetUp() override {
        recorder.setFolder(platform::AppContainer::tmp() / "recorder");
        recorder.setSaver([this](const std::filesystem::path&, const platform::Date&) {
            ++saved;
            return std::optional<std::string>();
        });
        window->setBackgroundColor(platform::Color::whiteColor());
        window->makeKeyAndVisible();
    }

    // Order of teardown: cancelling first stops a pending countdown from starting a recording,
    // then any recording is stopped and its work finished. The saver is cleared last, since it
    // captures this fixture, which is about to be destroyed.
    void TearDown() override {
        BroadcastSheet::cancel();
        if (recorder.isRecording()) {
            recorder.stop();
        }
        recorder.waitUntilIdle();
        loop.runUntilIdle();
        recorder.setSaver({});
    }

    // Tests rely on this returning false for text that is shown but cannot be tapped, as with the
    // countdown digits.
    bool tapText(const char* text) { return driver.tap(driver.findByText(text)); }
    bool shows(const char* text) const { return driver.isTextShown(text); }
    // Waits for the recorder's own work, then runs what is pending on the main loop, before the
    // saves are counted.
    void settle() {
        recorder.waitUntilIdle();
        loop.runUntilIdle();
    }
};

}  // namespace

// The sheet counts down 3, 2, 1, one run-loop second each, and captures only after the third
// second. A second present while the sheet is shown is ignored, since the first extension stays on
// screen and the second does not appear.
TEST_F(BroadcastSheetTest, StartCountsDownThenCapturesAndStopSaves) {
    BroadcastSheet::present("com.example.lumaro");
    BroadcastSheet::present("another");  // one sheet at a time
    EXPECT_TRUE(shows(BroadcastSheet::kRecorderName));
    EXPECT_TRUE(shows("com.example.lumaro"));
    EXPECT_FALSE(shows("another"));
    EXPECT_TRUE(shows("Cancel"));

    ASSERT_TRUE(tapText("Start Recording"));
    for (const char* second : { "3", "2", "1" }) {
        EXPECT_TRUE(shows(second));
        EXPECT_FALSE(Screen::main().isCaptured());
        EXPECT_FALSE(tapText(second));  // the countdown takes no taps
        loop.advance(1);
    }
    EXPECT_TRUE(Screen::main().isCaptured());
    EXPECT_FALSE(BroadcastSheet::isVisible());

    loop.advance(1);
    // Presenting during a recording offers Stop instead of Start.
    BroadcastSheet::present();
    EXPECT_TRUE(shows("Stop Recording"));
    ASSERT_TRUE(tapText("Stop Recording"));
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_FALSE(BroadcastSheet::isVisible());
    settle();
    // The stop's save is counted only after settle().
    EXPECT_EQ(saved, 1);
}

TEST_F(BroadcastSheetTest, CancelLeavesTheRecorderAsItWas) {
    struct Case {
        const char* name;
        bool recording;
        double cancelAfter;  // seconds into the countdown (-1: before starting it)
    };
    // Cancelling at 2 seconds falls inside the 3-second countdown. Advancing 5 seconds afterwards
    // shows that the countdown never goes on to start a recording.
    const Case cases[] = { { "idle, before the countdown", false, -1 },
                           { "idle, during the countdown", false, 2 },
                           { "while recording", true, -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.recording) {
            // start() returns no value on success.
            ASSERT_EQ(recorder.start(), std::nullopt);
        }
        BroadcastSheet::present();
        if (c.cancelAfter >= 0) {
            ASSERT_TRUE(tapText("Start Recording"));
            loop.advance(c.cancelAfter);
        }
        ASSERT_TRUE(tapText("Cancel"));
        EXPECT_FALSE(BroadcastSheet::isVisible());
        loop.advance(5);
        EXPECT_EQ(Screen::main().isCaptured(), c.recording);
        if (c.recording) {
            recorder.stop();
            settle();
        }
    }
    // Only the "while recording" case stops a recording, so exactly one save is made.
    EXPECT_EQ(saved, 1);
}

TEST_F(BroadcastSheetTest, AStartThatCannotWriteSaysSoOnTheSheet) {
    // A regular file named "blocked" makes "blocked/recorder" impossible to create as a folder.
    // After the full countdown capture has not begun, and the sheet stays up offering Start again.
    auto blocked = platform::AppContainer::tmp() / "blocked";
    std::ofstream(blocked) << "a file where a folder should be";
    recorder.setFolder(blocked / "recorder");

    BroadcastSheet::present();
    ASSERT_TRUE(tapText("Start Recording"));
    loop.advance(3);
    EXPECT_FALSE(Screen::main().isCaptured());
    EXPECT_TRUE(BroadcastSheet::isVisible());
    EXPECT_TRUE(shows("Start Recording"));
    EXPECT_EQ(saved, 0);
}

TEST_F(BroadcastSheetTest, PickerViewAnswersButtonPressedByOpeningTheSheet) {
    // Only the selector with the trailing colon is answered.
    EXPECT_TRUE(platform::SystemBroadcastPickerView::respondsToSelector("buttonPressed:"));
    EXPECT_FALSE(platform::SystemBroadcastPickerView::respondsToSelector("buttonPressed"));

    // Not on any screen: the message opens the sheet with the preferred extension.
    auto picker = platform::SystemBroadcastPickerView::create();
    picker->setPreferredExtension("com.example.lumaro");
    // An unanswered message returns false and opens nothing.
    EXPECT_FALSE(picker->perform("startRecording:"));
    EXPECT_FALSE(BroadcastSheet::isVisible());
    EXPECT_TRUE(picker->perform("buttonPressed:"));
    EXPECT_TRUE(shows("com.example.lumaro"));
    BroadcastSheet::cancel();

    // On screen: a tap does the same.
    auto shown = platform::SystemBroadcastPickerView::create({ 20, 100, 44, 44 });
    window->addSubview(shown);
    EXPECT_TRUE(driver.tap(shown));
    EXPECT_TRUE(BroadcastSheet::isVisible());
}

TEST_F(BroadcastSheetTest, ScriptsRecordThroughTheSheet) {
    // Each "record" line is followed by a tap on the sheet, so it opens the sheet. After the
    // 3-second countdown, Cancel must be gone; the second "record" then offers Stop.
    auto parsed = platform::Script::parse(
        "record\n"
        "tap text:\"Start Recording\"\n"
        "wait 3\n"
        "expect-not text:\"Cancel\"\n"
        "wait 2\n"
        "record\n"
        "tap text:\"Stop Recording\"\n",
        "record.txt");
    // The parse result tests true on success and carries a message on failure.
    ASSERT_TRUE(parsed) << parsed.message;
    platform::ScriptRunner runner;
    auto outcome = runner.run(*parsed.script);
    EXPECT_EQ(outcome.exitStatus, platform::ScriptRunner::kSucceeded) << outcome.message;
    settle();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(Screen::main().isCaptured());
}
