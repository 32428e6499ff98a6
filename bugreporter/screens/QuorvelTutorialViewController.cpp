/*
 * Builds the first-run overlay in code and wires its dismissal. viewDidLoad lays out the views,
 * adds a tap recognizer that calls dismissAction, and records the install flag in shared storage.
 * layoutTutorial places each view by frame arithmetic and starts the phone's swing animation on
 * its layer. The tags let a test find each view after loading.
 */
#include "bugreporter/screens/QuorvelTutorialViewController.h"

#include "bugreporter/screens/QuorvelResourceImage.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace quorvel {

namespace {

// The swing of the phone picture: 20 points each way, one second per swing, eight times there and
// back (sixteen seconds), after which it rests at its centre.
constexpr double kSwing = 20;
constexpr double kSwingDuration = 1.0;
constexpr float kSwingRepeats = 8;

}  // namespace

std::shared_ptr<QuorvelTutorialViewController> QuorvelTutorialViewController::create() {
    return std::shared_ptr<QuorvelTutorialViewController>(new QuorvelTutorialViewController());
}

void QuorvelTutorialViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    layoutTutorial();
    // The recognizer holds the overlay weakly: the view it sits on belongs to the overlay.
    auto weak = std::weak_ptr<QuorvelTutorialViewController>(
        std::static_pointer_cast<QuorvelTutorialViewController>(shared_from_this()));
    view()->addGestureRecognizer(platform::TapGestureRecognizer::create([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->dismissAction();
        }
    }));
    QuorvelStorageService::sharedInstance()->storage()->setBool(QuorvelStorageKeys::appInstall, true);
}

void QuorvelTutorialViewController::dismissAction() {
    dismiss(true);
}

void QuorvelTutorialViewController::layoutTutorial() {
    using platform::Point;
    using platform::Rect;
    const auto root = view();
    const Rect frame = root->frame();
    const double screenWidth = platform::Screen::main().bounds().size.width;
    const auto strings = QuorvelLanguageServices::sharedInstance();

    auto logo = platform::ImageView::create(Rect { 0, 0, 300, 119 });
    logo->setTag(kLogoTag);
    logo->setImage(quorvelResourceImage("logo"));
    root->addSubview(logo);
    // Its centre sits halfway across the view and 120 points down, e.g. (195, 120) in a 390-wide
    // view.
    logo->setCenter(Point { frame.size.width * 0.5, 120 });

    // The panel is 150 points narrower than the screen, e.g. 240×300 on a 390-wide screen, and is
    // centred on the root view's centre point.
    auto panel = platform::View::create(Rect { 0, 0, screenWidth - 150, 300 });
    panel->setTag(kPanelTag);
    panel->setBackgroundColor(platform::Color::clearColor());
    root->addSubview(panel);
    panel->setCenter(root->center());
    const auto panelSize = panel->frame().size;

    auto shake = platform::ImageView::create(Rect { 0, 0, 150, 150 });
    shake->setTag(kShakeTag);
    shake->setImage(quorvelResourceImage("shake"));
    panel->addSubview(shake);
    // In panel coordinates: in a 240×300 panel the phone's centre is (120, 130), 20 points above
    // the middle.
    shake->setCenter(Point { panelSize.width * 0.5, panelSize.height * 0.5 - 20 });

    // The message sits 80 points above the panel's bottom, inset 10 on each side, with room for
    // two lines.
    auto message = platform::Label::create(Rect { 10, panelSize.height - 80, panelSize.width - 20, 55 });
    message->setTag(kMessageTag);
    message->setText(strings->localizedString("Shake your mobile to report a bug"));
    message->setTextColor(platform::Color::blackColor());
    message->setTextAlignment(platform::TextAlignment::center);
    message->setNumberOfLines(2);
    panel->addSubview(message);

    // The hint sits 50 points above the root view's bottom and spans its width less 10 on each
    // side.
    auto hint = platform::Label::create(Rect { 10, frame.size.height - 50, frame.size.width - 20, 30 });
    hint->setTag(kHintTag);
    hint->setText(strings->localizedString("Tap any where to dismiss"));
    hint->setTextColor(platform::Color::blackColor());
    hint->setTextAlignment(platform::TextAlignment::center);
    root->addSubview(hint);

    // The centre is read after placement, so the swing runs from 20 left to 20 right of the
    // resting point, e.g. x 100 to 140 for a centre at 120.
    const Point centre = shake->center();
    auto swing = platform::BasicAnimation::create("position");
    swing->setDuration(kSwingDuration);
    swing->setRepeatCount(kSwingRepeats);
    swing->setAutoreverses(true);
    swing->setFromValue(Point { centre.x - kSwing, centre.y });
    swing->setToValue(Point { centre.x + kSwing, centre.y });
    shake->layer()->addAnimation(swing, "position");
}

}  // namespace quorvel
