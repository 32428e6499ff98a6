/*
 * Builds the settings page and keeps at most one on screen, through a static record of its window
 * and page. show closes any page already up and gives a fresh one to SystemWindow at a level above
 * the application's alerts. loadView lays out fixed rows of labels and a round switch button for
 * photos and for location. Each switch flips its permission, then refresh reads
 * DeviceProfile::current and rewrites the state texts and the switches' looks.
 */
#include "platform/system/PlatformSettingsViewController.h"

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/ApplicationName.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/system/SystemWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Above the application's own alert windows.
constexpr WindowLevel kSettingsWindowLevel = windowLevelAlert + 10;

// Both members are empty while no page is shown.
struct Shown {
    std::shared_ptr<Window> window;
    std::shared_ptr<PlatformSettingsViewController> page;
};

Shown& shownPage() {
    static Shown shown;
    return shown;
}

// Limited counts as granted, so its switch shows On and a tap on it withdraws access.
bool photosGranted(PhotoAuthorizationStatus status) {
    return status == PhotoAuthorizationStatus::Authorized || status == PhotoAuthorizationStatus::Limited;
}

// Both "always" and "when in use" count as granted.
bool locationGranted(LocationAuthorizationStatus status) {
    return status == LocationAuthorizationStatus::AuthorizedAlways ||
           status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

// The texts shown under each row; a value outside the listed cases gets an empty string.
std::string describe(PhotoAuthorizationStatus status) {
    switch (status) {
        case PhotoAuthorizationStatus::NotDetermined:
            return "Not asked yet";
        case PhotoAuthorizationStatus::Restricted:
            return "Restricted";
        case PhotoAuthorizationStatus::Denied:
            return "None";
        case PhotoAuthorizationStatus::Authorized:
            return "All Photos";
        case PhotoAuthorizationStatus::Limited:
            return "Selected Photos";
    }
    return {};
}

std::string describe(LocationAuthorizationStatus status) {
    switch (status) {
        case LocationAuthorizationStatus::NotDetermined:
            return "Ask Next Time";
        case LocationAuthorizationStatus::Restricted:
            return "Restricted";
        case LocationAuthorizationStatus::Denied:
            return "Never";
        case LocationAuthorizationStatus::AuthorizedAlways:
            return "Always";
        case LocationAuthorizationStatus::AuthorizedWhenInUse:
            return "While Using the App";
    }
    return {};
}

// Labels stretch with the page's width when it resizes.
std::shared_ptr<Label> makeLabel(const Rect& frame, std::string text, Float size, bool bold = false) {
    auto label = Label::create(frame);
    label->setText(std::move(text));
    label->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    label->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    return label;
}

// A corner radius of half the height rounds the ends, e.g. 32 high gives 16. The flexible left
// margin keeps the switch pinned to the right edge.
std::shared_ptr<Button> makeSwitch(const Rect& frame) {
    auto button = Button::create(ButtonType::custom, frame);
    button->layer()->setCornerRadius(frame.height() / 2);
    button->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    return button;
}

// Green when on, light gray when off.
void showSwitch(Button& button, bool on) {
    button.setTitle(on ? "On" : "Off");
    button.setBackgroundColor(on ? Color::rgba(0.2, 0.78, 0.35) : Color::white(0.75));
}

}  // namespace

std::shared_ptr<PlatformSettingsViewController> PlatformSettingsViewController::create() {
    return std::shared_ptr<PlatformSettingsViewController>(new PlatformSettingsViewController);
}

void PlatformSettingsViewController::show() {
    assertMainThread();
    // Closing first means show always puts up a new page and never leaves two windows.
    close();
    auto page = create();
    shownPage() = { SystemWindow::show(page, kSettingsWindowLevel), page };
}

void PlatformSettingsViewController::close() {
    assertMainThread();
    // The record is emptied before SystemWindow::close, so shown() already returns null while the
    // page is closing. With no page shown, an empty pair is passed.
    auto shown = std::move(shownPage());
    shownPage() = {};
    SystemWindow::close(shown.window, shown.page);
}

std::shared_ptr<PlatformSettingsViewController> PlatformSettingsViewController::shown() {
    return shownPage().page;
}

void PlatformSettingsViewController::loadView() {
    Rect bounds = Screen::main().bounds();
    auto root = View::create(bounds);
    root->setBackgroundColor(Color::white(0.95));
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    Float width = bounds.width();
    // The content starts below the safe area but at least 20 points down, e.g. an inset of 0 gives
    // 20 and an inset of 47 gives 47.
    Float top = std::max<Float>(20, Screen::main().safeAreaInsets().top);

    // The button is 80 wide and sits 10 points from the right edge, e.g. a width of 390 puts it at
    // x 300.
    auto done = Button::create(ButtonType::system, { width - 90, top, 80, 44 });
    done->setTitle("Done");
    done->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    done->addAction(ControlEvent::touchUpInside, [](Control&) { close(); });
    root->addSubview(done);

    root->addSubview(makeLabel({ 20, top + 44, width - 40, 40 }, "Settings", 30, true));
    root->addSubview(makeLabel({ 20, top + 92, width - 40, 24 }, applicationDisplayName(), 17));
    root->addSubview(makeLabel({ 20, top + 136, width - 40, 20 }, "ALLOW ACCESS", 13));

    // The photos row starts 164 below top and location 64 further down, e.g. top 20 gives 184 and
    // 248. Switches sit 6 points into their row.
    Float row = top + 164;
    root->addSubview(makeLabel({ 20, row, width - 120, 24 }, "Photos", 17));
    m_photosState = makeLabel({ 20, row + 24, width - 120, 20 }, {}, 13);
    m_photosState->setTextColor(Color::darkGrayColor());
    root->addSubview(m_photosState);
    m_photosSwitch = makeSwitch({ width - 80, row + 6, 60, 32 });
    // The action receives the page as a ViewController and casts it back. The cast holds because
    // the target is this page.
    m_photosSwitch->addTarget(sharedController(), ControlEvent::touchUpInside,
                              [](ViewController& page, Control&) {
                                  static_cast<PlatformSettingsViewController&>(page).togglePhotos();
                              });
    root->addSubview(m_photosSwitch);

    row += 64;
    root->addSubview(makeLabel({ 20, row, width - 120, 24 }, "Location", 17));
    m_locationState = makeLabel({ 20, row + 24, width - 120, 20 }, {}, 13);
    m_locationState->setTextColor(Color::darkGrayColor());
    root->addSubview(m_locationState);
    m_locationSwitch = makeSwitch({ width - 80, row + 6, 60, 32 });
    m_locationSwitch->addTarget(sharedController(), ControlEvent::touchUpInside,
                                [](ViewController& page, Control&) {
                                    static_cast<PlatformSettingsViewController&>(page).toggleLocation();
                                });
    root->addSubview(m_locationSwitch);

    setView(root);
    // refresh runs after the labels and switches exist; before that it returns at once.
    refresh();
}

void PlatformSettingsViewController::togglePhotos() {
    assertMainThread();
    // Authorized and Limited become Denied; NotDetermined, Restricted and Denied become
    // Authorized.
    PhotoLibrary::setAuthorizationStatus(photosGranted(PhotoLibrary::authorizationStatus())
                                             ? PhotoAuthorizationStatus::Denied
                                             : PhotoAuthorizationStatus::Authorized);
    refresh();
}

void PlatformSettingsViewController::toggleLocation() {
    assertMainThread();
    // The status is changed in place through DeviceProfile::update; anything not granted becomes
    // "when in use", and a granted status becomes Denied.
    DeviceProfile::update([](DeviceProfile& profile) {
        auto& status = profile.location.authorization;
        status = locationGranted(status) ? LocationAuthorizationStatus::Denied
                                         : LocationAuthorizationStatus::AuthorizedWhenInUse;
    });
    refresh();
}

void PlatformSettingsViewController::refresh() {
    // Before loadView the labels are null, so a refresh then does nothing.
    if (!m_photosState) {
        return;
    }
    // Both rows are read from one snapshot of the profile, so their texts and switches agree.
    DeviceProfile profile = DeviceProfile::current();
    m_photosState->setText(describe(profile.photoLibrary.authorization));
    showSwitch(*m_photosSwitch, photosGranted(profile.photoLibrary.authorization));
    m_locationState->setText(describe(profile.location.authorization));
    showSwitch(*m_locationSwitch, locationGranted(profile.location.authorization));
}

}  // namespace platform
