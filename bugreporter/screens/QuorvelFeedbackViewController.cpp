/*
 * Builds the bug-report details screen and sends its report. create() fills every view member with
 * a plain placeholder, and viewDidLoad() replaces them with the laid-out description box, optional
 * e-mail field, image or video preview, version label, replace and play buttons and spinner, then
 * adds the bar and in-view buttons. Every control action goes through action(), which holds the
 * screen only weakly. "Send" runs validationMessage(), then sendReport(), whose API callbacks post
 * showResult() to the main run loop. The media picker swaps in a new image (and pushes the
 * annotate screen) or a new video, and the preview shows either screenShotImage or a thumbnail of
 * selectedVideoURL.
 */
#include "bugreporter/screens/QuorvelFeedbackViewController.h"

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelResourceBundle.h"
#include "bugreporter/screens/QuorvelResultViewController.h"
#include "bugreporter/screens/QuorvelTextViewPlaceholder.h"
#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/MediaError.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoPlayer.h"
#include "platform/system/PlayerViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace quorvel {

namespace {

using platform::Float;

// The e-mail test: one match anywhere in the text is enough (the pattern is not anchored, and its
// first character class runs from '+' to '_').
constexpr const char* kEmailPattern = "[A-Z0-9a-z.+-_]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,3}";

// Looks the English key up in the shared language service; the in-view "Send" title is the one
// user-visible string that skips it.
std::string localized(std::string_view text) {
    return QuorvelLanguageServices::sharedInstance()->localizedString(text);
}

// The frame's bottom edge. For example, with a 20-point status bar and a 44-point bar, the
// description box sits at y 74 with height 200, so its bottom is 274 and the e-mail field starts
// at 284.
Float bottomOf(const platform::View& view) {
    return view.frame().origin.y + view.frame().size.height;
}

// Turns a member function into a callback that holds only a weak pointer, so the controls and
// timers that keep it do not keep the screen alive; any arguments the caller passes are ignored,
// and once the screen is gone a call does nothing.
template <typename Method>
auto action(const std::shared_ptr<QuorvelFeedbackViewController>& self, Method method) {
    std::weak_ptr<QuorvelFeedbackViewController> weak = self;
    return [weak, method](auto&&...) {
        if (auto strong = weak.lock()) {
            ((*strong).*method)();
        }
    };
}

// The entry of a picker's answer under `key` when it holds a T; none otherwise.
template <typename T>
const T* infoEntry(const platform::ImagePickerInfo& info, const char* key) {
    // Null both when the key is absent and when its value holds a different alternative than T.
    auto found = info.find(key);
    return found == info.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

// The placeholders keep each view member non-null before the view loads; layoutDetailsScreen()
// replaces every one of them.
std::shared_ptr<QuorvelFeedbackViewController> QuorvelFeedbackViewController::create() {
    auto screen = std::shared_ptr<QuorvelFeedbackViewController>(new QuorvelFeedbackViewController());
    // The layout counts from the top of the screen: the bar covers the band of the in-view buttons.
    screen->setExtendsUnderTranslucentBar(true);
    screen->descriptionTextView = platform::TextView::create();
    screen->emailTextfield = platform::TextField::create();
    screen->bugImage = platform::ImageView::create();
    screen->versionLabel = platform::Label::create();
    screen->replaceImageButton = platform::Button::create();
    screen->replaceVideoButton = platform::Button::create();
    screen->playVideoButton = platform::Button::create();
    screen->activityIndicatorView = platform::ActivityIndicatorView::create();
    return screen;
}

// ---- Loading

void QuorvelFeedbackViewController::viewDidLoad() {
    // The layout must come before setting the image and styling, since those act on the views it
    // creates; otherwise they would touch the placeholders from create(), which never enter the
    // view.
    platform::ViewController::viewDidLoad();
    layoutDetailsScreen();
    bugImage->setImage(screenShotImage);
    styleInputs();
    // The cast relies on the controller being the QuorvelFeedbackViewController that create()
    // made.
    auto self = std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController());
    view()->addGestureRecognizer(platform::TapGestureRecognizer::create(
        action(self, &QuorvelFeedbackViewController::dismissKeyBoard)));
    configureNavigationBar();
}

void QuorvelFeedbackViewController::layoutDetailsScreen() {
    auto root = view();
    auto self = std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController());
    const Float width = root->frame().size.width;
    const Float height = root->frame().size.height;
    root->setBackgroundColor(platform::Color::whiteColor());

    // Fallbacks when there is no key window: 20 points top, 10 bottom and no status-bar band.
    Float top = 20;
    Float bottom = 10;
    Float statusBar = 0;
    if (auto window = QuorvelUtils::sharedInstance()->keyWindow()) {
        top = window->safeAreaInsets().top;
        bottom = window->safeAreaInsets().bottom;
        // The status-bar height counts only for a window that belongs to a scene.
        statusBar = window->windowScene() ? platform::DeviceProfile::current().screen.statusBarHeight : 0;
    }
    auto navigation = navigationController();
    const Float navBar = navigation ? navigation->navigationBar()->frame().size.height : 0;
    const auto font = platform::Font::systemFont(14);

    descriptionTextView = platform::TextView::create({ 15, statusBar + navBar + 10, width - 30, 200 });
    // An empty weak pointer: the text view has no delegate.
    descriptionTextView->setDelegate(std::weak_ptr<platform::TextViewDelegate>());
    descriptionTextView->setFont(font);
    QuorvelTextViewPlaceholder::setPlaceholderText(*descriptionTextView, localized("Description here"));
    root->addSubview(descriptionTextView);

    emailTextfield = platform::TextField::create({ 15, bottomOf(*descriptionTextView) + 10, width - 30, 40 });
    emailTextfield->setPlaceholder(localized("Email(Optional)"));
    emailTextfield->setFont(font);
    emailTextfield->setDelegate(self);
    root->addSubview(emailTextfield);

    const Float emailBottom = bottomOf(*emailTextfield);
    // The preview takes the height left over. For example, a view 844 high with insets 47 and 34
    // and the e-mail field ending at 324 gives 844 − 47 − 34 − 324 − 50 = 389 points.
    bugImage = platform::ImageView::create(
        { 15, emailBottom + 10, width - 30, height - top - bottom - emailBottom - 50 });
    bugImage->setContentMode(platform::ContentMode::scaleAspectFit);
    bugImage->setBackgroundColor(platform::Color::lightGrayColor().withAlpha(0.1));
    bugImage->layer()->setCornerRadius(7);
    bugImage->setClipsToBounds(true);
    root->addSubview(bugImage);

    // The preview's frame is captured here because the replace and play buttons below are placed
    // relative to it.
    const platform::Rect preview = bugImage->frame();
    const Float previewBottom = bottomOf(*bugImage);
    versionLabel = platform::Label::create({ 15, previewBottom + 5, width - 30, 30 });
    versionLabel->setText(kVersionText);
    versionLabel->setTextColor(platform::Color::grayColor());
    versionLabel->setTextAlignment(platform::TextAlignment::right);
    versionLabel->setFont(font);
    root->addSubview(versionLabel);

    auto replaceButton = [&](const platform::Rect& frame, const char* title,
                             void (QuorvelFeedbackViewController::*method)()) {
        auto button = platform::Button::create(platform::ButtonType::system, frame);
        button->addAction(platform::ControlEvent::touchUpInside, action(self, method));
        button->titleLabel()->setFont(font);
        button->setTitleColor(QuorvelSDK::themeColor());
        button->setTitle(localized(title));
        root->addSubview(button);
        return button;
    };
    // Both replace buttons start 30 points above the preview's bottom, inside it. The video
    // button's x of preview width − 100 plus its 115-point width ends on the preview's right edge:
    // with width 360 and origin 15 it spans 260 to 375.
    replaceImageButton = replaceButton({ preview.origin.x, previewBottom - 30, 115, 35 }, "Replace Image?",
                                       &QuorvelFeedbackViewController::replaceImgaeButtonAction);
    replaceVideoButton =
        replaceButton({ preview.size.width - 100, previewBottom - 30, 115, 35 }, "Replace Video?",
                      &QuorvelFeedbackViewController::replaceVideoButtonAction);

    // Covers the preview except its bottom 80 points, so the replace buttons in that band stay
    // tappable; it stays hidden until a video preview is shown.
    playVideoButton = platform::Button::create(
        platform::ButtonType::custom,
        { preview.origin.x, preview.origin.y, preview.size.width, preview.size.height - 80 });
    playVideoButton->addAction(platform::ControlEvent::touchUpInside,
                               action(self, &QuorvelFeedbackViewController::playVideoButtonAction));
    playVideoButton->setImage(QuorvelResourceBundle::image(QuorvelResourceBundle::open(), "quorvel-play"));
    playVideoButton->setHidden(true);
    root->addSubview(playVideoButton);

    // A video set before loading gets its preview after kVideoDelay; the weak action skips it if
    // the screen is gone by then.
    if (selectedVideoURL) {
        platform::RunLoop::main().postDelayed(kVideoDelay,
                                              action(self, &QuorvelFeedbackViewController::loadVideoView));
    }

    activityIndicatorView =
        platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::large);
    activityIndicatorView->setFrame({ 0, 0, 80, 80 });
    // Centred on the root view; hidesWhenStopped keeps it invisible outside a send.
    activityIndicatorView->setCenter(root->center());
    activityIndicatorView->setHidesWhenStopped(true);
    root->addSubview(activityIndicatorView);
}

void QuorvelFeedbackViewController::styleInputs() {
    // The platform shows one (light) interface style, so there is no style to force.
    descriptionTextView->layer()->setBorderColor(platform::Color::darkGrayColor());
    descriptionTextView->layer()->setBorderWidth(1);
    descriptionTextView->layer()->setCornerRadius(5);
    descriptionTextView->setClipsToBounds(true);
    emailTextfield->layer()->setBorderColor(platform::Color::darkGrayColor());
    // A 5-point left view, always shown, keeps the typed text off the field's border.
    emailTextfield->setLeftView(platform::View::create({ 0, 0, 5, 20 }));
    emailTextfield->setLeftViewMode(platform::TextFieldViewMode::always);
    emailTextfield->layer()->setBorderWidth(1);
    emailTextfield->layer()->setCornerRadius(5);
    emailTextfield->setClipsToBounds(true);
}

void QuorvelFeedbackViewController::configureNavigationBar() {
    auto root = view();
    auto self = std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController());
    const Float width = root->frame().size.width;
    const auto theme = QuorvelSDK::themeColor();
    auto bundle = QuorvelResourceBundle::open();
    setTitle(localized(QuorvelSDK::detailsScreenTitle()));

    auto container = platform::View::create({ 0, 0, 50, 40 });
    // The negative x shifts the back arrow 15 points left within its 50 by 40 container.
    auto back = platform::Button::create(platform::ButtonType::custom, { -15, 10, 50, 20 });
    back->setImage(QuorvelResourceBundle::image(bundle, "quorvel-back"));
    back->imageView()->setContentMode(platform::ContentMode::scaleAspectFit);
    back->addAction(platform::ControlEvent::touchUpInside,
                    action(self, &QuorvelFeedbackViewController::backButtonAction));
    container->addSubview(back);
    auto leftItem = platform::BarButtonItem::createWithCustomView(container);
    navigationItem()->setLeftBarButtonItem(leftItem);

    // Kept as a member so that sendReport() can disable Send and showResult() can enable it again.
    nextButton = platform::BarButtonItem::create(localized("Send"), platform::BarButtonItemStyle::done);
    nextButton->setAction(action(self, &QuorvelFeedbackViewController::nextButtonAction));
    navigationItem()->setRightBarButtonItem(nextButton);
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBackgroundColor(theme);
    }
    nextButton->setTintColor(platform::Color::whiteColor());
    leftItem->setTintColor(platform::Color::whiteColor());

    // The in-view "Send" and close buttons, in the band that the bars cover while they show.
    auto inViewButton = [&](const platform::Rect& frame, platform::Float radius,
                            void (QuorvelFeedbackViewController::*method)()) {
        auto button = platform::Button::create(platform::ButtonType::custom, frame);
        button->setBackgroundColor(theme);
        button->setTitleColor(platform::Color::whiteColor());
        button->titleLabel()->setFont(platform::Font::systemFont(14, platform::FontWeight::medium));
        button->layer()->setCornerRadius(radius);
        button->addAction(platform::ControlEvent::touchUpInside, action(self, method));
        root->addSubview(button);
        return button;
    };
    // The in-view Send ends 15 points from the right edge (x width − 90, 75 wide) and runs the
    // same nextButtonAction as the bar item.
    inViewButton({ width - 90, 12, 75, 35 }, 7, &QuorvelFeedbackViewController::nextButtonAction)
        ->setTitle(std::string("Send"));  // not localized
    // A radius of half its 35-point side makes the close button a circle.
    auto close = inViewButton({ 15, 12, 35, 35 }, 17.5, &QuorvelFeedbackViewController::closeButtonAction);
    close->setImage(QuorvelResourceBundle::image(bundle, "quorvel-close"));
    close->imageView()->setContentMode(platform::ContentMode::scaleAspectFit);
}

// ---- Video

std::shared_ptr<platform::Image> QuorvelFeedbackViewController::videoThumbnail() {
    // Without a video there is no thumbnail, and the preview is left empty.
    if (!selectedVideoURL) {
        return nullptr;
    }
    auto generator = platform::AssetImageGenerator::create(platform::URLAsset::create(*selectedVideoURL));
    platform::MediaError error;  // dropped: no frame leaves the preview empty
    // Asks for the frame at 1/1 seconds, that is one second in; the error is not read, and a
    // failure yields null.
    return generator->copyImageAtTime(platform::MediaTime::make(1, 1), nullptr, &error);
}

// Only forwards; it is the target of the delayed action set up in layoutDetailsScreen().
void QuorvelFeedbackViewController::loadVideoView() {
    showVideoPreview();
}

void QuorvelFeedbackViewController::showVideoPreview() {
    // The screenshot is dropped, so from here on the preview, and so the image check in
    // validationMessage(), rests on the thumbnail alone.
    screenShotImage.reset();
    bugImage->setImage(nullptr);
    playVideoButton->setHidden(false);
    bugImage->setImage(videoThumbnail());
}

void QuorvelFeedbackViewController::playVideoButtonAction() {
    if (!selectedVideoURL) {
        QuorvelUtils::sharedInstance()->printLog("Video URL not available");
        return;
    }
    auto player = platform::VideoPlayer::create(*selectedVideoURL);
    auto screen = platform::PlayerViewController::create();
    screen->setPlayer(player);
    player->play();
    present(screen, true);
}

// ---- Replacing the image or the video

void QuorvelFeedbackViewController::presentMediaPicker(std::string_view mediaType, bool allowsEditing) {
    auto picker = platform::ImagePickerController::create();
    // Shown over the current context from the photo library, limited to the single media type
    // asked for, with videos at medium quality.
    picker->setModalPresentationStyle(platform::ModalPresentationStyle::currentContext);
    picker->setSourceType(platform::ImagePickerSourceType::photoLibrary);
    picker->setMediaTypes({ std::string(mediaType) });
    picker->setVideoQuality(platform::ImagePickerQualityType::medium);
    picker->setAllowsEditing(allowsEditing);
    picker->setDelegate(std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController()));
    present(picker, true);
}

void QuorvelFeedbackViewController::replaceVideoButtonAction() {
    // Videos may be edited in the picker; images are taken as they are.
    presentMediaPicker(platform::typeIdentifier::movie, true);
}

void QuorvelFeedbackViewController::replaceImgaeButtonAction() {
    presentMediaPicker(platform::typeIdentifier::image, false);
}

void QuorvelFeedbackViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController&,
    const platform::ImagePickerInfo& info) {
    // The media type is read before the dismissal; a missing type, or any type other than movie,
    // goes down the image branch.
    const auto* mediaType = infoEntry<std::string>(info, platform::imagePickerInfoKey::mediaType);
    dismiss(true);
    if (!mediaType || *mediaType != platform::typeIdentifier::movie) {
        selectedVideoURL.reset();
        const auto* image =
            infoEntry<std::shared_ptr<platform::Image>>(info, platform::imagePickerInfoKey::originalImage);
        // A missing original image leaves the preview empty, so the next Send stops at "Please
        // attach feedback image."
        screenShotImage = image ? *image : nullptr;
        bugImage->setImage(screenShotImage);
        playVideoButton->setHidden(true);
        // The new image goes straight to the annotate screen, pushed without animation; without a
        // navigation controller nothing is pushed.
        auto annotate = QuorvelResultViewController::create();
        annotate->screenshot = screenShotImage;
        if (auto navigation = navigationController()) {
            navigation->pushViewController(annotate, false);
        }
        return;
    }
    const auto* url = infoEntry<platform::URL>(info, platform::imagePickerInfoKey::mediaURL);
    // An answer without a URL clears the video, and the preview then shows no thumbnail.
    selectedVideoURL = url ? std::optional(*url) : std::nullopt;
    showVideoPreview();
}

// ---- Closing and editing

void QuorvelFeedbackViewController::hideAlertWindow() {
    // Hides the window before releasing it; with no alert window this does nothing.
    if (alertWindow) {
        alertWindow->setHidden(true);
        alertWindow.reset();
    }
}

void QuorvelFeedbackViewController::closeButtonAction() {
    dismiss(true);
    hideAlertWindow();
}

void QuorvelFeedbackViewController::backButtonAction() {
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    // On a recorded-video flow, the back arrow also dismisses the presented screens and hides the
    // alert window, as close does.
    if (isRecordedView) {
        dismiss(true);
        hideAlertWindow();
    }
}

void QuorvelFeedbackViewController::endEditing() {
    auto responder = platform::Responder::currentFirstResponder();
    auto* focused = dynamic_cast<platform::View*>(responder.get());
    // Focus is resigned only when it sits in a view inside this screen's loaded view; a first
    // responder elsewhere is left alone.
    if (focused && isViewLoaded() && focused->isDescendantOfView(viewIfLoaded().get())) {
        focused->resignFirstResponder();
    }
}

void QuorvelFeedbackViewController::dismissKeyBoard() {
    endEditing();
}

void QuorvelFeedbackViewController::touchesBegan(const platform::TouchSet&, const platform::Event&) {
    endEditing();
}

// The return key closes the keyboard; returning true lets the field handle the key.
bool QuorvelFeedbackViewController::textFieldShouldReturn(platform::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// ---- Validation

std::optional<std::string> QuorvelFeedbackViewController::validationMessage() {
    // Checks run in order (description, e-mail, image) and the first failure wins; the message is
    // an English key that nextButtonAction() localizes.
    const auto& utils = *QuorvelUtils::sharedInstance();
    if (utils.isNullString(descriptionTextView->text())) {
        return "Please add a description before continuing.";
    }
    if (!utils.isNullString(emailTextfield->text())) {
        static const auto pattern = platform::Regex::create(kEmailPattern);
        if (!pattern || !pattern->firstMatch(emailTextfield->text())) {
            return "Please enter valid email address.";
        }
    }
    if (!bugImage->image()) {
        return "Please attach feedback image.";
    }
    return std::nullopt;
}

void QuorvelFeedbackViewController::nextButtonAction() {
    if (auto message = validationMessage()) {
        // Shown with an empty title.
        QuorvelUtils::sharedInstance()->showAlert(localized(*message), std::string(), sharedController());
        return;
    }
    endEditing();
    sendReport();
}

// ---- Sending

void QuorvelFeedbackViewController::sendReport() {
    const auto& utils = *QuorvelUtils::sharedInstance();
    // The application id is sent only when a stored record exists and holds it.
    const auto record = QuorvelStorageService::sharedInstance()->applicationRecord();
    const auto version = utils.applicationVersion();

    QuorvelForm form;
    if (record) {
        if (auto id = record->find("application_id"); id != record->end()) {
            form.set("applicationsid", id->second);
        }
    }
    form.set("description", descriptionTextView->text());
    form.set("email", emailTextfield->text());
    form.set("devicetypes", std::string("ios"));
    form.set("devicemodel", utils.deviceModelText());
    form.set("osversion", utils.osVersion());
    form.set("memory", utils.memory());
    form.set("batteryLevel", utils.batteryLevel());
    form.set("bugtypes", std::string("bug"));
    form.set("internettype", utils.internetType());
    form.set("method", std::string("addIssue"));
    form.set("isVideo", std::string(selectedVideoURL ? "1" : "0"));
    form.set("appversion", version);

    // The spinner runs and the bar's Send stays disabled until showResult() undoes both.
    activityIndicatorView->startAnimating();
    if (nextButton) {
        nextButton->setEnabled(false);
    }

    // The image goes as the preview's JPEG at quality 0.8; a video goes as the raw file bytes
    // under the same "image" key. With no JPEG or an unreadable file, the form carries no "image"
    // field.
    if (!selectedVideoURL) {
        auto jpeg = bugImage->image() ? bugImage->image()->jpegData(0.8) : std::nullopt;
        if (jpeg) {
            form.set("image", platform::Data(std::move(*jpeg)));
        }
    } else if (auto bytes = platform::FileManager::defaultManager().contents(selectedVideoURL->path())) {
        form.set("image", std::move(bytes).value());
    }

    // The callbacks keep the screen alive on purpose until the reply has been handled.
    auto self = std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController());
    // Both replies hop to the main run loop before touching the screen; the one with a message
    // shows the configured error text, or the message itself when none is configured.
    QuorvelAPIServices::sharedInstance()->addIssue(
        std::move(form),
        [self](const std::string& message) {
            platform::RunLoop::main().post([self, message] {
                auto configured = QuorvelSDK::errorAlertMessage();
                self->showResult(configured.empty() ? message : configured, std::string());
            });
        },
        [self] {
            // The reply without a message shows the localized thanks under the title "Bug
            // submitted".
            platform::RunLoop::main().post(
                [self] { self->showResult(localized("Thanks for your help!"), localized("Bug submitted")); });
        });
}

// Whatever the reply, it clears the alert window and restores the spinner and Send before the
// alert shows.
void QuorvelFeedbackViewController::showResult(std::string message, std::optional<std::string> title) {
    hideAlertWindow();
    activityIndicatorView->stopAnimating();
    if (nextButton) {
        nextButton->setEnabled(true);
    }
    std::weak_ptr<QuorvelFeedbackViewController> weak =
        std::static_pointer_cast<QuorvelFeedbackViewController>(sharedController());
    // The alert's action holds the screen only weakly, and once the screen is gone a tap just
    // closes the alert.
    QuorvelUtils::sharedInstance()->showAlert(std::move(message), std::move(title), sharedController(),
                                              [weak](platform::AlertAction&) {
                                                  if (auto self = weak.lock()) {
                                                      // Dismisses this screen with an empty completion
                                                      // once the alert is acknowledged.
                                                      self->dismiss(true, [] {});
                                                  }
                                              });
}

}  // namespace quorvel
