/*
 * Annotate screen: it shows the screenshot, lets the user draw over it in one of five colours or
 * erase, starts a screen recording or picks a library movie, and forwards the drawn image or the
 * video to a new details screen. Strokes are built in tempDrawImage, laid over mainImageView with
 * the same frame. Each finished touch merges that layer into mainImageView and empties it; the
 * screenshot waits in the layer until the first merge. When capture starts, the screen closes
 * under the extension's stop window. When capture ends, the last recording is fetched after a
 * delay and forwarded.
 */
#include "bugreporter/screens/QuorvelResultViewController.h"

#include <array>
#include <cmath>

#include "bugreporter/PhotoLibraryExtension.h"
#include "bugreporter/QuorvelCustomExtenstion.h"
#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/QuorvelStopVideoRecordingWindow.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResourceBundle.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "bugreporter/service/UserDefaultsCodable.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace quorvel {

namespace {

using platform::AutoresizingMask;
using platform::Float;

// Indexed like kColours. The names build the button images "quorvel-<name>" and
// "quorvel-<name>-highlight", so index 1 pairs "Red" with (1, 0, 0).
constexpr std::array<const char*, QuorvelResultViewController::colourCount> kColourNames = {
    "Black", "Red", "LightGreen", "LightBlue", "Yellow"
};
// RGB parts of a pen colour, each from 0 to 1, copied into red, green and blue by pencilPressed.
struct StrokeColour {
    double red;
    double green;
    double blue;
};
constexpr std::array<StrokeColour, QuorvelResultViewController::colourCount> kColours = { {
    { 0, 0, 0 },
    { 1, 0, 0 },
    { 0.4, 1.0, 0 },
    { 0.2, 0.8, 1.0 },
    { 1, 1, 0 },
} };

// Every margin and both sizes are flexible, so the image views follow the root view when it
// resizes.
constexpr AutoresizingMask kFlexibleAll =
    AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
    AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin |
    AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// Every visible title passes through the shared language service before it is shown.
std::string localized(std::string_view text) {
    return QuorvelLanguageServices::sharedInstance()->localizedString(text);
}

// A bar item: a container of `containerFrame` holding an image button at `buttonFrame`.
std::shared_ptr<platform::BarButtonItem> imageBarItem(const platform::Rect& containerFrame,
                                                      const platform::Rect& buttonFrame,
                                                      std::shared_ptr<platform::Image> image,
                                                      std::function<void()> action) {
    // The container gives the item its size in the bar; the button inside may start at a negative
    // origin, as configureNavigationBar's frames do.
    auto container = platform::View::create(containerFrame);
    auto button = platform::Button::create(platform::ButtonType::custom, buttonFrame);
    button->setImage(std::move(image));
    button->imageView()->setContentMode(platform::ContentMode::scaleAspectFit);
    // The handler holds whatever the action captured, which is why configureNavigationBar passes
    // actions that capture only weak pointers.
    button->addAction(platform::ControlEvent::touchUpInside,
                      [action = std::move(action)](platform::Control&) { action(); });
    container->addSubview(button);
    auto item = platform::BarButtonItem::createWithCustomView(container);
    item->setTintColor(platform::Color::whiteColor());
    return item;
}

}  // namespace

std::shared_ptr<QuorvelResultViewController> QuorvelResultViewController::create() {
    return std::shared_ptr<QuorvelResultViewController>(new QuorvelResultViewController());
}

// These first views are replaced: layoutAnnotateScreen builds new, framed mainImageView,
// tempDrawImage and both buttons.
QuorvelResultViewController::QuorvelResultViewController()
    : recordingVideoButton(platform::Button::create()),
      openGalleryButton(platform::Button::create()),
      mainImageView(platform::ImageView::create()),
      tempDrawImage(platform::ImageView::create()),
      customExtension(QuorvelCustomExtenstion::sharedInstance()) {
    // The layout counts from the top of the screen, under the navigation bar.
    setExtendsUnderTranslucentBar(true);
}

// ---- Life cycle

void QuorvelResultViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // Layout must come before the screenshot is set, because it replaces tempDrawImage; setting
    // the image first would put it on a view that is then dropped.
    layoutAnnotateScreen();
    tempDrawImage->setImage(screenshot);
    // Runs after layout, so the recording button it titles is the one on screen.
    prepareRecording();
}

void QuorvelResultViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Rebuilt on every appearance, so the title and bar items are set again whenever the screen
    // comes back into view.
    configureNavigationBar();
}

void QuorvelResultViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    view()->setNeedsLayout();
}

void QuorvelResultViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // On leaving, the extension goes back to following the capture, and the stop window's pen
    // button is rebound to this screen.
    customExtension->followCapture();
    // The handler holds this screen on purpose: a dismissed screen keeps answering the pen.
    auto self = sharedSelf();
    // Each pen click runs handlePencilClick and then follows the capture again, whatever flag the
    // completion passes.
    customExtension->stopButtonWindow->onPencilClick = [self] {
        self->customExtension->handlePencilClick([self](bool) { self->customExtension->followCapture(); });
    };
}

std::shared_ptr<QuorvelResultViewController> QuorvelResultViewController::sharedSelf() {
    // A downcast of the base controller's shared pointer; it holds because this object is only
    // made as a QuorvelResultViewController by create().
    return std::static_pointer_cast<QuorvelResultViewController>(sharedController());
}

// ---- Recording

void QuorvelResultViewController::prepareRecording() {
    // The button offers to stop only when the stored flag and the live capture state agree. For
    // example, a stored flag with nothing captured still shows "Record Screen?".
    const bool recordingOn =
        QuorvelStorageService::sharedInstance()->storage()->boolForKey(QuorvelStorageKeys::screenRecordingOn);
    const bool captured = platform::Screen::main().isCaptured();
    recordingVideoButton->setTitle(localized(recordingOn && captured ? "Stop Recording?" : "Record Screen?"));

    // Held weakly by the centre, and never removed.
    platform::NotificationCenter::defaultCenter().addObserver(
        sharedSelf(), platform::Screen::capturedDidChangeNotification, nullptr,
        [](QuorvelResultViewController& self, const platform::Notification&) { self.capturedChange(); });

    // The handler holds this screen on purpose, until a newer annotate screen replaces it.
    auto self = sharedSelf();
    // Stop: the extension stops, then the stop window and pen canvas go away and capturedChange
    // runs. With capture now over, that resets the title and schedules the fetch of the recording.
    customExtension->stopButtonWindow->onStopClick = [self] {
        self->customExtension->handleStopClick([self](bool) {
            self->customExtension->stopButtonWindow->hide();
            self->customExtension->setPencilCanvasVisible(false);
            self->capturedChange();
        });
    };
}

// Runs on every capture change and after a stop; the branch follows the live capture state, not
// the stored flag.
void QuorvelResultViewController::capturedChange() {
    const auto& utils = *QuorvelUtils::sharedInstance();
    // Capture over: the screen returns to its idle look, and the last recording is fetched later,
    // to be forwarded as a video.
    if (!platform::Screen::main().isCaptured()) {
        utils.printLog("video is recording haas been ended");
        recordingVideoButton->setTitle(localized("Record Screen?"));
        customExtension->stopButtonWindow->hide();
        customExtension->setPencilCanvasVisible(false);
        fetchRecordingLater();
        return;
    }
    utils.printLog("video is recording");
    recordingVideoButton->setTitle(localized("Stop Recording"));
    // The stop window is shown before this screen closes.
    customExtension->showStopButtonWindow();
    // The user goes on using the application under the stop window.
    dismiss(true);
}

void QuorvelResultViewController::fetchRecordingLater() {
    // The timer holds this screen until it fires, and the fetch's answer until it is handed over.
    platform::Timer::scheduledTimer(
        QuorvelCustomExtenstion::fetchDelay, false, [self = sharedSelf()](platform::Timer&) {
            self->customExtension->fetchLastRecordedVideo([self](const platform::URL& video) {
                // Off the main thread: the video and the forward action go to the main queue together.
                platform::RunLoop::main().post([self, video] {
                    // The video is set before nextButtonAction, which prefers a video over any
                    // drawn image when it builds the details screen.
                    self->chosenVideoURL = video;
                    self->nextButtonAction();
                });
            });
        });
}

void QuorvelResultViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController&,
    const platform::ImagePickerInfo& info) {
    // The media type is kept only when the entry holds a string. A missing or other entry leaves
    // it empty, and the check below treats that as not a movie.
    std::optional<std::string> mediaType;
    if (auto found = info.find(platform::imagePickerInfoKey::mediaType); found != info.end()) {
        if (const auto* text = std::get_if<std::string>(&found->second)) {
            mediaType = *text;
        }
    }
    // The picker closes first, whatever was picked, so a non-movie ends the picking with nothing
    // changed.
    dismiss(true);
    if (mediaType != platform::typeIdentifier::movie) {
        return;
    }
    // The previous choice is cleared, so a movie without a readable URL falls back to the image in
    // nextButtonAction instead of forwarding an older video.
    chosenVideoURL.reset();
    if (auto found = info.find(platform::imagePickerInfoKey::mediaURL); found != info.end()) {
        if (const auto* url = std::get_if<platform::URL>(&found->second)) {
            chosenVideoURL = *url;
        }
    }
    nextButtonAction();
}

// Cancel leaves chosenVideoURL and the drawing as they were.
void QuorvelResultViewController::imagePickerControllerDidCancel(platform::ImagePickerController& picker) {
    picker.dismiss(true);
}

// ---- Layout

void QuorvelResultViewController::layoutAnnotateScreen() {
    auto root = view();
    // topPadding stays zero without a key window, and zero counts as a notched device because only
    // exactly 20 marks the other kind.
    topPadding = 0;
    root->setBackgroundColor(platform::Color::rgba(230.0 / 255, 250.0 / 255, 252.0 / 255, 1));

    const platform::Rect frame = root->frame();
    const platform::Rect screen = platform::Screen::main().bounds();
    safeAreaHeight = frame.size.height;
    Float bottomPadding = 0;
    if (auto window = QuorvelUtils::sharedInstance()->keyWindow()) {
        topPadding = window->safeAreaInsets().top;
        bottomPadding = window->safeAreaInsets().bottom;
    }
    // Example: a 375x812 root frame with insets 44 and 34 gives 812 - 44 - 34 + 20 = 754.
    safeAreaHeight = safeAreaHeight - topPadding - bottomPadding + 20;
    // A top inset of exactly 20 marks a device without a notch. It reserves more room below the
    // image (123 instead of 108) and raises the colour bar.
    isNonNotchDevice = topPadding == 20;

    // Continuing the example: h = ceil(754 - 44 - 108) = 602, w = ceil(602 * 375 / 812) = 279, x =
    // ceil((375 - 279) / 2) = 48, and y = 64. The width keeps the ratio of root width to screen
    // height.
    const Float h = std::ceil(safeAreaHeight - topPadding - (isNonNotchDevice ? 123 : 108));
    const Float w = std::ceil(h * frame.size.width / screen.size.height);
    const Float x = std::ceil((frame.size.width - w) * 0.5);
    const Float y = topPadding + 20;

    mainImageView = platform::ImageView::create({ x, y, w, h });
    mainImageView->setBackgroundColor(platform::Color::lightGrayColor());
    mainImageView->setAutoresizingMask(kFlexibleAll);
    mainImageView->setClipsToBounds(true);
    root->addSubview(mainImageView);
    // The drawing layer lies exactly over the image view and is added after it, so strokes and the
    // waiting screenshot show above it.
    tempDrawImage = platform::ImageView::create(mainImageView->frame());
    tempDrawImage->setAutoresizingMask(kFlexibleAll);
    tempDrawImage->setClipsToBounds(true);
    root->addSubview(tempDrawImage);

    // The two buttons share the image's width with a 10-point gap: each is w / 2 - 5 wide (134.5
    // for w = 279), and they sit 10 points below the image.
    const Float half = w * 0.5 - 5;
    // Given no title here; prepareRecording, run after layout, sets it.
    recordingVideoButton = makeVideoButton({ x, y + h + 10, half, 35 });
    recordingVideoButton->addTarget(
        sharedController(), platform::ControlEvent::touchUpInside,
        [](platform::ViewController& self, platform::Control&) {
            static_cast<QuorvelResultViewController&>(self).recordVideoButtonAction();
        });
    openGalleryButton = makeVideoButton({ x + half + 10, y + h + 10, half, 35 });
    openGalleryButton->setTitle(localized("Choose Video?"));
    openGalleryButton->addTarget(
        sharedController(), platform::ControlEvent::touchUpInside,
        [](platform::ViewController& self, platform::Control&) {
            static_cast<QuorvelResultViewController&>(self).openGalleryButtonAction();
        });
    root->addSubview(openGalleryButton);
    root->addSubview(recordingVideoButton);

    // The bundle is opened once for all of the bar's images.
    addColourBar(QuorvelResourceBundle::open());
}

std::shared_ptr<platform::Button> QuorvelResultViewController::makeVideoButton(const platform::Rect& frame) {
    auto button = platform::Button::create(platform::ButtonType::system, frame);
    button->titleLabel()->setFont(platform::Font::systemFont(14));
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundColor(QuorvelSDK::themeColor());
    button->layer()->setCornerRadius(3);
    button->setClipsToBounds(true);
    return button;
}

void QuorvelResultViewController::addColourBar(const std::shared_ptr<platform::Bundle>& bundle) {
    auto root = view();
    const platform::Rect screen = platform::Screen::main().bounds();
    // The bar is 60 tall. Its top lies at safeAreaHeight minus 35 (notch) or 50 (no notch), e.g.
    // 754 - 35 = 719 in the example above, and it spans the full screen width.
    auto bar = platform::View::create(
        { 0, safeAreaHeight - (isNonNotchDevice ? 40 : 25) - 10, screen.size.width, 60 });
    bar->setBackgroundColor(platform::Color::rgba(46.0 / 255, 46.0 / 255, 46.0 / 255, 1));
    bar->setTag(colourBarTag);
    root->addSubview(bar);

    for (int i = 0; i < colourCount; ++i) {
        // The colour buttons are 50 wide, one every 58 points from x = 10, so the fifth runs from
        // 242 to 292.
        auto button = platform::Button::create(platform::ButtonType::custom, { 10.0 + 58.0 * i, 5, 50, 50 });
        button->addTarget(sharedController(), platform::ControlEvent::touchUpInside,
                          [](platform::ViewController& self, platform::Control& sender) {
                              static_cast<QuorvelResultViewController&>(self).pencilPressed(
                                  static_cast<platform::Button&>(sender));
                          });
        // The tag carries the colour index: pencilPressed gets it back as tag minus
        // firstColourButtonTag and finds the other buttons by the same tags.
        button->setTag(firstColourButtonTag + i);
        const std::string name = std::string("quorvel-") + kColourNames.at(i);
        button->setImage(QuorvelResourceBundle::image(bundle, name));
        // The highlight image shows in the selected state and marks the current colour.
        button->setImage(QuorvelResourceBundle::image(bundle, name + "-highlight"),
                         platform::ControlState::selected);
        button->setAutoresizingMask(AutoresizingMask::flexibleBottomMargin);
        bar->addSubview(button);
    }

    // The eraser sits 65 points in from the root's right edge, e.g. at x = 310 on a 375-wide view.
    auto resetButton =
        platform::Button::create(platform::ButtonType::custom, { root->frame().size.width - 65, 8, 50, 50 });
    resetButton->addTarget(sharedController(), platform::ControlEvent::touchUpInside,
                           [](platform::ViewController& self, platform::Control&) {
                               static_cast<QuorvelResultViewController&>(self).reset();
                           });
    resetButton->setShowsTouchWhenHighlighted(true);
    resetButton->setImage(QuorvelResourceBundle::image(bundle, "Quorvel-eraser"));
    resetButton->imageView()->setContentMode(platform::ContentMode::scaleAspectFit);
    resetButton->setAutoresizingMask(AutoresizingMask::flexibleBottomMargin);
    resetButton->setClipsToBounds(true);
    bar->addSubview(resetButton);
}

void QuorvelResultViewController::configureNavigationBar() {
    setTitle(localized(QuorvelSDK::annotateScreenTitle()));
    auto bundle = QuorvelResourceBundle::open();
    // Bar items hold the screen only weakly, so the navigation bar does not keep a closed screen
    // alive; a tap after the screen is gone does nothing.
    std::weak_ptr<QuorvelResultViewController> weak =
        std::static_pointer_cast<QuorvelResultViewController>(sharedController());
    auto item = navigationItem();
    item->setLeftBarButtonItem(imageBarItem({ -15, 0, 50, 40 }, { -5, 5, 50, 30 },
                                            QuorvelResourceBundle::image(bundle, "quorvel-close"), [weak] {
                                                if (auto self = weak.lock()) {
                                                    self->backButtonAction();
                                                }
                                            }));
    item->setRightBarButtonItem(imageBarItem({ 30, 0, 50, 40 }, { 10, 10, 50, 20 },
                                             QuorvelResourceBundle::image(bundle, "quorvel-rightarrow"),
                                             [weak] {
                                                 if (auto self = weak.lock()) {
                                                     self->nextButtonAction();
                                                 }
                                             }));
}

// ---- Drawing

namespace {

// A bitmap of `size` points at one pixel per point, with `image` (if any) drawn over all of it.
std::unique_ptr<platform::ImageContext> beginRedrawn(platform::Size size,
                                                     const std::shared_ptr<platform::Image>& image,
                                                     double alpha = 1) {
    // Not opaque, so transparent parts stay transparent; scale 1 gives one pixel per point. A
    // failed context comes back empty, and every caller then stops.
    auto context = platform::ImageContext::begin(size, false, 1);
    if (context && image) {
        context->context().setBlendMode(platform::BlendMode::normal);
        // The existing image is stretched over the whole canvas, so each redraw starts from the
        // previous layer at the current size.
        context->context().drawImage(*image, { 0, 0, size.width, size.height },
                                     platform::ContentMode::scaleToFill, alpha);
    }
    return context;
}

}  // namespace

void QuorvelResultViewController::touchesBegan(const platform::TouchSet& touches, const platform::Event&) {
    // A new touch counts as a tap until it moves. lastPoint is in mainImageView's coordinates,
    // which match the canvas because both views share a frame.
    mouseSwiped = false;
    if (!touches.empty()) {
        lastPoint = touches.front()->locationInView(mainImageView);
    }
}

void QuorvelResultViewController::touchesMoved(const platform::TouchSet& touches, const platform::Event&) {
    mouseSwiped = true;
    if (touches.empty()) {
        return;
    }
    const platform::Point current = touches.front()->locationInView(mainImageView);
    // Each move redraws the whole layer plus one opaque segment from lastPoint to the current
    // point.
    auto context = beginRedrawn(mainImageView->frame().size, tempDrawImage->image());
    if (!context) {
        return;
    }
    auto& gc = context->context();
    gc.beginPath();
    gc.moveTo(lastPoint);
    gc.addLineTo(current);
    gc.setLineCap(platform::LineCap::round);
    gc.setLineWidth(brush);
    gc.setStrokeColor(platform::Color::rgba(red, green, blue, 1));
    gc.setBlendMode(platform::BlendMode::normal);
    gc.strokePath();
    tempDrawImage->setImage(platform::ImageContext::finish(std::move(context)));
    // Opacity is set on the view, not in the stroke, so overlapping segments of one stroke do not
    // darken each other.
    tempDrawImage->setAlpha(opacity);
    // The next segment starts where this one ended, which keeps the line joined.
    lastPoint = current;
}

void QuorvelResultViewController::touchesEnded(const platform::TouchSet&, const platform::Event&) {
    const platform::Size size = mainImageView->frame().size;
    if (!mouseSwiped) {
        // A tap leaves a dot: a line from the point to itself, with round caps.
        if (auto context = beginRedrawn(size, tempDrawImage->image())) {
            auto& gc = context->context();
            gc.setLineCap(platform::LineCap::round);
            gc.setLineWidth(brush);
            // Here the colour itself carries the opacity, unlike the moving stroke, whose view
            // already has it.
            gc.setStrokeColor(platform::Color::rgba(red, green, blue, opacity));
            gc.beginPath();
            gc.moveTo(lastPoint);
            gc.addLineTo(lastPoint);
            gc.strokePath();
            gc.flush();
            tempDrawImage->setImage(platform::ImageContext::finish(std::move(context)));
        }
    }
    // Merge: the image so far, with the layer drawn on top at the current opacity, becomes
    // mainImageView's image. The layer is then emptied. On the first merge the layer still holds
    // the screenshot, so the screenshot moves into mainImageView here.
    auto context = beginRedrawn(size, mainImageView->image());
    if (!context) {
        return;
    }
    if (auto stroke = tempDrawImage->image()) {
        context->context().drawImage(*stroke, { 0, 0, size.width, size.height },
                                     platform::ContentMode::scaleToFill, opacity);
    }
    mainImageView->setImage(platform::ImageContext::finish(std::move(context)));
    tempDrawImage->setImage(nullptr);
}

// ---- Actions

void QuorvelResultViewController::recordVideoButtonAction() {
    using Status = platform::PhotoAuthorizationStatus;
    const Status status = platform::PhotoLibrary::authorizationStatus();
    // Denied ends here with the access alert: no flag is stored and no broadcast picker opens.
    if (status == Status::Denied) {
        PhotoLibraryExtension::showAccessDeniedAlert(sharedSelf());
        return;
    }
    if (status == Status::Authorized) {
        // Authorised: the start time and the recording flag are stored before the broadcast picker
        // opens; prepareRecording later reads that flag for the button's title.
        auto& store = *QuorvelStorageService::sharedInstance()->storage();
        // A start time that cannot be encoded is not stored; the flag and the sheet still follow.
        (void)UserDefaultsCodable::setCodable(store, platform::Date::now(),
                                              QuorvelStorageKeys::recordingTime);
        store.setBool(QuorvelStorageKeys::screenRecordingOn, true);
    } else {
        // Asks when nothing is decided; the answer may come on another queue, so the alert is made
        // from the main queue. Without waiting for it, the sheet opens below.
        std::weak_ptr<QuorvelResultViewController> weak = sharedSelf();
        // The first handler shows the access alert on the main queue, if the screen still exists;
        // the second does nothing.
        PhotoLibraryExtension::execute(
            [weak] {
                platform::RunLoop::main().post([weak] {
                    if (auto self = weak.lock()) {
                        PhotoLibraryExtension::showAccessDeniedAlert(self);
                    }
                });
            },
            [] {});
    }
    // Reached for every status except denied.
    customExtension->showBroadcastPicker();
    // While nothing is captured, the button keeps offering to record.
    if (!platform::Screen::main().isCaptured()) {
        recordingVideoButton->setTitle(localized("Record Screen?"));
    }
}

void QuorvelResultViewController::openGalleryButtonAction() {
    // A library picker for movies only, with medium quality and editing allowed. It is shown in
    // the current context with this screen as its delegate.
    auto picker = platform::ImagePickerController::create();
    picker->setModalPresentationStyle(platform::ModalPresentationStyle::currentContext);
    picker->setSourceType(platform::ImagePickerSourceType::photoLibrary);
    picker->setMediaTypes({ std::string(platform::typeIdentifier::movie) });
    picker->setVideoQuality(platform::ImagePickerQualityType::medium);
    picker->setAllowsEditing(true);
    picker->setDelegate(sharedSelf());
    present(picker, true);
}

void QuorvelResultViewController::pencilPressed(platform::Button& sender) {
    // Without the colour bar, nothing changes.
    auto bar = view()->viewWithTag(colourBarTag);
    if (!bar) {
        return;
    }
    sender.setSelected(true);
    // Example: the third button's tag is firstColourButtonTag + 2, which gives index 2 and the
    // colour (0.4, 1, 0).
    const int index = sender.tag() - firstColourButtonTag;
    if (index < 0 || index >= colourCount) {
        return;
    }
    red = kColours.at(index).red;
    green = kColours.at(index).green;
    blue = kColours.at(index).blue;
    // Only the pressed colour button stays selected; every other one, found by its tag, is
    // deselected.
    for (int i = 0; i < colourCount; ++i) {
        auto button = std::dynamic_pointer_cast<platform::Button>(bar->viewWithTag(firstColourButtonTag + i));
        if (button && button.get() != &sender) {
            button->setSelected(false);
        }
    }
}

void QuorvelResultViewController::reset() {
    // Erasing drops every merged stroke and puts the original screenshot back in the drawing
    // layer, as on load.
    mainImageView->setImage(nullptr);
    tempDrawImage->setImage(screenshot);
}

void QuorvelResultViewController::backButtonAction() {
    dismiss(true);
}

void QuorvelResultViewController::nextButtonAction() {
    auto details = QuorvelFeedbackViewController::create();
    if (chosenVideoURL) {
        details->selectedVideoURL = chosenVideoURL;
    } else {
        // Without a video, the merged image goes forward. Before any stroke has been merged, the
        // screenshot still in the drawing layer goes forward instead.
        details->screenShotImage = mainImageView->image() ? mainImageView->image() : tempDrawImage->image();
    }
    // Inside a navigation stack the details screen is pushed. Otherwise it gets its own themed
    // navigation on the root, and isRecordedView tells it so.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(details, true);
        return;
    }
    details->isRecordedView = true;
    QuorvelThemedNavigation::presentOnRoot(QuorvelThemedNavigation::make(details));
}

}  // namespace quorvel
