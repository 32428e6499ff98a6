/*
 * Checks the text script format and its runner. Script::parse turns lines into steps or names the
 * first bad line with its message. ScriptRunner::run plays the steps against the live test screen
 * and reports an Outcome, and platform::runScript wraps both for a file on disk and returns a
 * process exit status. The tests cover the step kinds and comment handling, stopping on a failed
 * expectation, parse errors, logged failures and tapping image-only buttons by the name of their
 * image file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/automation/Script.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/NibTestClasses.h"
#include "tests/support/TempDirectory.h"

using platform::Script;
using platform::ScriptRunner;

namespace {

// Builds the TestScreen nib into a key, visible window and clears the event log, so a script finds
// the screen ready and events() holds only what the script caused.
struct Screen {
    std::shared_ptr<nib_test::TestScreen> owner = nib_test::TestScreen::create();
    std::shared_ptr<platform::View> root;
    std::shared_ptr<platform::Window> window = platform::Window::create();

    Screen() {
        nib_test::registerClasses();
        root = platform::Nib::load("TestScreen", nib_test::fixtures()).value->instantiate(owner).value;
        window->addSubview(root);
        window->makeKeyAndVisible();
        nib_test::events().clear();
    }
};

// Parses text as if read from s.txt, the name every expected message below starts with; a parse
// failure is reported with its line and message. The runner gets the optional screenshot folder,
// which is empty by default.
ScriptRunner::Outcome play(const char* text, const std::optional<std::filesystem::path>& screenshots = {}) {
    auto parsed = Script::parse(text, "s.txt");
    EXPECT_TRUE(parsed) << parsed.line << ": " << parsed.message;
    ScriptRunner runner(screenshots);
    return runner.run(*parsed.script);
}

}  // namespace

TEST(ScriptRunner, PlaysEveryStepAndSnapsTheScreenAtItsPixelSize) {
    Screen s;
    lumaro::testing::TempDirectory shots;
    // Comments after # and blank lines are skipped, and taps on a missing or hidden view do
    // nothing instead of failing the run. snap menu writes menu.png into the folder given as the
    // second argument.
    auto outcome = play(
        "# a round on the test screen\n"
        "tap text:\"Play\"\n"
        "tap tag:999            # no such view: nothing happens\n"
        "tap text:\"Secret\"     # hidden: nothing happens\n"
        "tap outlet:nameField\n"
        "type \"Ann\"\n"
        "\n"
        "expect text:\"Ann\"\n"
        "expect text:\"Welcome\"\n"
        "expect-not text:\"Secret\"\n"
        "tap outlet:muteButton\n"
        "tap point:195,230\n"
        "drag 10,10 20,20\n"
        "shake\n"
        "screenshot\n"
        "background\n"
        "foreground\n"
        "wait 0.5\n"
        "settle 1\n"
        "idle\n"
        "snap menu\n",
        shots.path() / "shots");
    // Exit status 0 means every step ran and every expectation held.
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.message;
    // play:7 comes once from the text tap and again from the tap at point 195,230, with the mute
    // action between them; the hidden Secret tap adds nothing.
    EXPECT_EQ(nib_test::events(), (std::vector<std::string> { "play:7", "mute", "play:7" }));
    EXPECT_EQ(s.owner->nameField->text(), "Ann");
    auto image = platform::Image::fromFile(shots.path() / "shots" / "menu.png");
    ASSERT_TRUE(image);
    // 1170 by 2532 is 390 by 844 points at scale 3, the phone profile's bounds and scale.
    EXPECT_EQ(image->pixelWidth(), 1170);
    EXPECT_EQ(image->pixelHeight(), 2532);
}

TEST(ScriptRunner, AFailedExpectationStopsTheRunWithItsLine) {
    Screen s;
    auto outcome = play(
        "expect text:\"Welcome\"\n"
        "expect-not text:\"Welcome\"\n"
        "tap text:\"Play\"\n");
    // The second line fails, so outcome.line is 2 and the message reads file:line: the step as
    // written: the reason.
    EXPECT_EQ(outcome.exitStatus, ScriptRunner::kStepFailed);
    EXPECT_EQ(outcome.line, 2);
    EXPECT_EQ(outcome.message, "s.txt:2: expect-not text:\"Welcome\": a view on screen shows \"Welcome\"");
    EXPECT_TRUE(nib_test::events().empty());  // the run stopped before the tap

    // A # inside quotes is part of the text, so the expectation looks for "Game #1 over"; only the
    // # after the closing quote starts a comment.
    outcome = play("tap text:\"Play\"\nexpect text:\"Game #1 over\"   # not there\n");
    EXPECT_EQ(outcome.exitStatus, ScriptRunner::kStepFailed);
    EXPECT_EQ(outcome.message,
              "s.txt:2: expect text:\"Game #1 over\": no view on screen shows \"Game #1 over\"");
}

TEST(ScriptRunner, MalformedLinesAreNamed) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        { "tap\n", 1,
          "expected tap tag:N, tap text:\"...\", tap outlet:NAME, tap image:NAME or tap point:X,Y" },
        { "idle\ntap tag:x\n", 2, "expected a whole number after tag:" },
        { "tap point:1\n", 1, "expected point:X,Y" },
        { "type Ann\n", 1, "expected type \"text\"" },
        { "drag 1,2\n", 1, "a drag needs two points at least" },
        { "wait -1\n", 1, "expected wait SECONDS (0 or more)" },
        { "settle\n", 1, "expected settle SECONDS (0 or more)" },
        { "raise NSRangeException\n", 1, "expected raise NAME \"REASON\"" },
        { "raise \"NSRangeException\" \"bad\"\n", 1, "expected raise NAME \"REASON\"" },
        { "snap ../escape\n", 1, "expected snap NAME (letters, digits, '.', '_' and '-')" },
        { "expect \"Win!\"\n", 1, "expected expect text:\"...\"" },
        { "shake hard\n", 1, "'shake' takes nothing more" },
        { "jump\n", 1, "unknown step 'jump'" },
        { "expect text:\"open\n", 1, "unterminated string" },
    };
    for (const auto& c : cases) {
        auto parsed = Script::parse(c.text, "s.txt");
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.line, c.line) << c.text;
        EXPECT_EQ(parsed.message, c.message) << c.text;
    }
}

TEST(ScriptRunner, RunScriptAnswersTheExitStatusAndLogsTheFailure) {
    Screen s;
    lumaro::testing::TempDirectory folder;
    auto write = [&](const char* name, const char* text) {
        std::ofstream(folder / name) << text;
        return folder / name;
    };
    // Collects log output so each failure message can be searched for the script's own file name
    // and line.
    platform::OutputCapture capture;
    // runScript answers 0 when every step passes, 1 when a step fails, and 2 when the script can't
    // be parsed or its file is missing.
    EXPECT_EQ(
        platform::runScript(write("ok.txt", "tap text:\"Play\"\nexpect text:\"Play\"\n"), folder.path()), 0);
    EXPECT_EQ(platform::runScript(write("bad.txt", "idle\nexpect text:\"Nope\"\n"), folder.path()), 1);
    EXPECT_NE(capture.logMessages().find("bad.txt:2: expect text:\"Nope\": no view on screen shows \"Nope\""),
              std::string::npos);
    EXPECT_EQ(platform::runScript(write("broken.txt", "idle\nfly away\n"), folder.path()), 2);
    EXPECT_NE(capture.logMessages().find("broken.txt:2: unknown step 'fly'"), std::string::npos);
    EXPECT_EQ(platform::runScript(folder / "missing.txt", folder.path()), 2);
}

// Buttons that carry only an image are reached by the name of the file the image came from.
TEST(ScriptRunner, TapsTheFrontMostViewShowingANamedImage) {
    lumaro::testing::TempDirectory folder;
    // Draws a 4 by 4 red image at scale 1 and encodes it as PNG, then writes the same bytes under
    // two names, one with an @2x suffix.
    auto context = platform::ImageContext::begin({ 4, 4 }, false, 1);
    context->context().fillRect({ 0, 0, 4, 4 }, platform::Color::redColor());
    const auto png = platform::ImageContext::finish(std::move(context))->pngData().value();
    for (const char* name : { "quit.png", "star@2x.png" }) {
        std::ofstream(folder.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    auto window = platform::Window::create();
    window->makeKeyAndVisible();
    std::vector<std::string> taps;
    // Each button records its id when touched up inside; buttons added later lie in front of
    // earlier ones.
    auto addButton = [&](const char* file, platform::Rect frame, std::string id) {
        auto button = platform::Button::create(platform::ButtonType::custom, frame);
        button->setImage(platform::Image::fromFile(folder.path() / file));
        button->addAction(platform::ControlEvent::touchUpInside,
                          [&taps, id](platform::Control&) { taps.push_back(id); });
        window->addSubview(button);
        return button;
    };
    // The two quit buttons overlap, and the second, added later, is in front, so both quit taps go
    // to it.
    addButton("quit.png", { 10, 100, 40, 40 }, "quit behind");
    addButton("quit.png", { 20, 110, 40, 40 }, "quit");
    addButton("star@2x.png", { 100, 100, 40, 40 }, "star");
    // Its image is a scaled copy with no file behind it, so no image: name matches this button
    // even though it looks like quit.
    auto drawn = platform::Button::create(platform::ButtonType::custom, { 200, 100, 40, 40 });
    drawn->setImage(platform::Image::fromFile(folder.path() / "quit.png")->scaledTo({ 4, 4 }));  // no file
    window->addSubview(drawn);

    auto outcome = play(
        "tap image:quit.png\n"
        "tap image:quit\n"
        "tap image:star\n"
        "tap image:star@2x.png\n"
        "tap image:missing\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.message;
    EXPECT_EQ(taps, (std::vector<std::string> { "quit", "quit", "star", "star" }));
    // tap image: needs a name after the colon.
    EXPECT_FALSE(Script::parse("tap image:\n", "s.txt"));
}
