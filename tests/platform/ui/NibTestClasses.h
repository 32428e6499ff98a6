/*
 * Declares the classes that the interface-file tests name, and registers their outlets, actions
 * and awake hooks with the shared class registry so that a loaded file can build and wire them by
 * name. Every class appends to one process-wide event log, and tests read that log to check the
 * order of callbacks. Each class has a private constructor and a static create, so instances are
 * always held by shared_ptr. registerClasses ends by clearing the log, so a test that calls it
 * first sees only its own events.
 */
#pragma once

// Classes that the interface-file tests name in their fixtures, with their registrations.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace nib_test {

// What happened, in order, across the test objects.
inline std::vector<std::string>& events() {
    // A function-local static is shared by every test in the process and is never emptied on its
    // own, so registerClasses and some tests clear it by hand.
    static std::vector<std::string> log;
    return log;
}

inline std::shared_ptr<platform::Bundle> fixtures() {
    // Adjacent string literals join at compile time, so fixtures are read from the source tree no
    // matter what the working directory is.
    return platform::Bundle::atPath(LUMARO_SOURCE_DIR "/tests/platform/ui/fixtures");
}

// The owner of TestScreen.ui.
class TestScreen : public platform::ViewController {
public:
    // make_shared can't reach the private constructor, so the shared_ptr is built from a plain
    // new.
    static std::shared_ptr<TestScreen> create() { return std::shared_ptr<TestScreen>(new TestScreen); }

    // Some outlets are strong and some weak: the weak ones, titleLabel and badge, expire once the
    // built tree is released, while the strong ones keep their objects alive.
    std::shared_ptr<platform::Button> playButton;
    std::weak_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::TextField> nameField;
    std::shared_ptr<platform::BarButtonItem> muteButton;
    std::shared_ptr<platform::NavigationBar> toolbar;
    std::weak_ptr<platform::View> badge;

    // The sender's tag is added to the record, so a button with tag 7 logs "play:7".
    void play(platform::Button& sender) { events().push_back("play:" + std::to_string(sender.tag())); }
    void mute(const std::shared_ptr<platform::BarButtonItem>& sender) {
        // Compares object identity with the outlet, so "mute" is logged only for the bar item that
        // was wired to muteButton.
        events().push_back(sender == muteButton ? "mute" : "mute:other");
    }
    void reset() { events().push_back("reset"); }
    void viewDidLoad() override {
        // Logs "outlets" only when both a strong and a weak outlet are already connected, which
        // shows that outlets are set before viewDidLoad runs.
        events().push_back(std::string("viewDidLoad:") +
                           (playButton && !titleLabel.expired() ? "outlets" : "none"));
    }

private:
    TestScreen() = default;
};

// A custom view that records when it wakes, and whether its owner's outlets were set by then.
class AwakeView : public platform::View {
public:
    static std::shared_ptr<AwakeView> create() { return std::shared_ptr<AwakeView>(new AwakeView); }
    // Not an override: the loader reaches this method through the awakeFromNib hook in its
    // registration.
    void awakeFromNib() { events().push_back("AwakeView.awakeFromNib"); }

private:
    // Starts with an empty rect.
    AwakeView() : View(platform::Rect {}) {}
};

// A table cell with outlets to itself.
class ScoreCell : public platform::TableViewCell {
public:
    static std::shared_ptr<ScoreCell> create() {
        auto cell = std::shared_ptr<ScoreCell>(new ScoreCell);
        // Runs after construction, on the cell that is already owned, before anyone else sees it.
        cell->setUpCell();
        return cell;
    }
    std::weak_ptr<platform::Label> dateLabel;
    std::weak_ptr<platform::Label> turnsLabel;
    bool outletsSetWhenAwake { false };
    int awakeCount { 0 };

    void awakeFromNib() override {
        TableViewCell::awakeFromNib();
        ++awakeCount;
        // True only if both weak outlets point at live labels by the time the awake hook runs.
        outletsSetWhenAwake = !dateLabel.expired() && !turnsLabel.expired();
        events().push_back("ScoreCell.awakeFromNib");
    }

private:
    ScoreCell() : TableViewCell("") {}
};

// The storyboard's scene class.
class PickerScreen : public platform::ViewController {
public:
    static std::shared_ptr<PickerScreen> create() { return std::shared_ptr<PickerScreen>(new PickerScreen); }
    std::weak_ptr<platform::View> mainView;
    int cancelled { 0 };
    // The sender is ignored; each action call only bumps the counter.
    void cancel(platform::Control&) { ++cancelled; }
    // Registered below as the awake hook, under a name other than awakeFromNib.
    void awake() { events().push_back("PickerScreen.awake"); }

private:
    PickerScreen() = default;
};

inline void registerClasses() {
    using platform::ClassRegistration;
    auto& registry = platform::ClassRegistry::shared();
    // Outlet names match the member names, and action names end in ':' even for reset, which takes
    // no argument, so the registry accepts member functions that take a Button&, a const
    // shared_ptr&, or nothing.
    registry.add(ClassRegistration<TestScreen>("TestScreen")
                     .outlet("playButton", &TestScreen::playButton)
                     .outlet("titleLabel", &TestScreen::titleLabel)
                     .outlet("nameField", &TestScreen::nameField)
                     .outlet("muteButton", &TestScreen::muteButton)
                     .outlet("toolbar", &TestScreen::toolbar)
                     .outlet("badge", &TestScreen::badge)
                     .action("play:", &TestScreen::play)
                     .action("mute:", &TestScreen::mute)
                     .action("reset:", &TestScreen::reset));
    registry.add(ClassRegistration<AwakeView>("AwakeView").awakeFromNib(&AwakeView::awakeFromNib));
    registry.add(ClassRegistration<ScoreCell>("ScoreCell")
                     .outlet("dateLabel", &ScoreCell::dateLabel)
                     .outlet("turnsLabel", &ScoreCell::turnsLabel));
    registry.add(ClassRegistration<PickerScreen>("PickerScreen")
                     .outlet("mainView", &PickerScreen::mainView)
                     .action("cancel:", &PickerScreen::cancel)
                     .awakeFromNib(&PickerScreen::awake));
    // Clearing comes last so that no events from earlier tests or earlier loads carry over.
    events().clear();
}

}  // namespace nib_test
