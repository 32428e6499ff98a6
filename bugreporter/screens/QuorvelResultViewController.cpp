#include "bugreporter/screens/QuorvelResultViewController.h"

#include <array>
#include <cmath>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/screens/QuorvelFeedbackViewController.h"
#include "bugreporter/screens/QuorvelResourceBundle.h"
#include "bugreporter/screens/QuorvelThemedNavigation.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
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

constexpr std::array<const char*, QuorvelResultViewController::colourCount> kColourNames = {
    "Black", "Red", "LightGreen", "LightBlue", "Yellow"
};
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

constexpr AutoresizingMask kFlexibleAll =
    AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
    AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin |
    AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

std::string localized(std::string_view text) {
    return QuorvelLanguageServices::sharedInstance()->localizedString(text);
}

// A bar item: a container of `containerFrame` holding an image button at `buttonFrame`.
std::shared_ptr<platform::BarButtonItem> imageBarItem(const platform::Rect& containerFrame,
                                                      const platform::Rect& buttonFrame,
                                                      std::shared_ptr<platform::Image> image,
                                                      std::function<void()> action) {
    auto container = platform::View::create(containerFrame);
    auto button = platform::Button::create(platform::ButtonType::custom, buttonFrame);
    button->setImage(std::move(image));
    button->imageView()->setContentMode(platform::ContentMode::scaleAspectFit);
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

QuorvelResultViewController::QuorvelResultViewController()
    : recordingVideoButton(platform::Button::create()),
      openGalleryButton(platform::Button::create()),
      mainImageView(platform::ImageView::create()),
      tempDrawImage(platform::ImageView::create()) {
    // The layout counts from the top of the screen, under the navigation bar.
    setExtendsUnderTranslucentBar(true);
}

// ---- Life cycle

void QuorvelResultViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    layoutAnnotateScreen();
    tempDrawImage->setImage(screenshot);
    // The idle title; the recording states come with screen recording.
    recordingVideoButton->setTitle(localized("Record Screen?"));
}

void QuorvelResultViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    configureNavigationBar();
}

void QuorvelResultViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    view()->setNeedsLayout();
}

// ---- Layout

void QuorvelResultViewController::layoutAnnotateScreen() {
    auto root = view();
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
    safeAreaHeight = safeAreaHeight - topPadding - bottomPadding + 20;
    isNonNotchDevice = topPadding == 20;

    const Float h = std::ceil(safeAreaHeight - topPadding - (isNonNotchDevice ? 123 : 108));
    const Float w = std::ceil(h * frame.size.width / screen.size.height);
    const Float x = std::ceil((frame.size.width - w) * 0.5);
    const Float y = topPadding + 20;

    mainImageView = platform::ImageView::create({ x, y, w, h });
    mainImageView->setBackgroundColor(platform::Color::lightGrayColor());
    mainImageView->setAutoresizingMask(kFlexibleAll);
    mainImageView->setClipsToBounds(true);
    root->addSubview(mainImageView);
    tempDrawImage = platform::ImageView::create(mainImageView->frame());
    tempDrawImage->setAutoresizingMask(kFlexibleAll);
    tempDrawImage->setClipsToBounds(true);
    root->addSubview(tempDrawImage);

    const Float half = w * 0.5 - 5;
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
    auto bar = platform::View::create(
        { 0, safeAreaHeight - (isNonNotchDevice ? 40 : 25) - 10, screen.size.width, 60 });
    bar->setBackgroundColor(platform::Color::rgba(46.0 / 255, 46.0 / 255, 46.0 / 255, 1));
    bar->setTag(colourBarTag);
    root->addSubview(bar);

    for (int i = 0; i < colourCount; ++i) {
        auto button = platform::Button::create(platform::ButtonType::custom, { 10.0 + 58.0 * i, 5, 50, 50 });
        button->addTarget(sharedController(), platform::ControlEvent::touchUpInside,
                          [](platform::ViewController& self, platform::Control& sender) {
                              static_cast<QuorvelResultViewController&>(self).pencilPressed(
                                  static_cast<platform::Button&>(sender));
                          });
        button->setTag(firstColourButtonTag + i);
        const std::string name = std::string("quorvel-") + kColourNames.at(i);
        button->setImage(QuorvelResourceBundle::image(bundle, name));
        button->setImage(QuorvelResourceBundle::image(bundle, name + "-highlight"),
                         platform::ControlState::selected);
        button->setAutoresizingMask(AutoresizingMask::flexibleBottomMargin);
        bar->addSubview(button);
    }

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
    auto context = platform::ImageContext::begin(size, false, 1);
    if (context && image) {
        context->context().setBlendMode(platform::BlendMode::normal);
        context->context().drawImage(*image, { 0, 0, size.width, size.height },
                                     platform::ContentMode::scaleToFill, alpha);
    }
    return context;
}

}  // namespace

void QuorvelResultViewController::touchesBegan(const platform::TouchSet& touches, const platform::Event&) {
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
    tempDrawImage->setAlpha(opacity);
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
            gc.setStrokeColor(platform::Color::rgba(red, green, blue, opacity));
            gc.beginPath();
            gc.moveTo(lastPoint);
            gc.addLineTo(lastPoint);
            gc.strokePath();
            gc.flush();
            tempDrawImage->setImage(platform::ImageContext::finish(std::move(context)));
        }
    }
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

void QuorvelResultViewController::recordVideoButtonAction() {}

void QuorvelResultViewController::openGalleryButtonAction() {}

void QuorvelResultViewController::pencilPressed(platform::Button& sender) {
    auto bar = view()->viewWithTag(colourBarTag);
    if (!bar) {
        return;
    }
    sender.setSelected(true);
    const int index = sender.tag() - firstColourButtonTag;
    if (index < 0 || index >= colourCount) {
        return;
    }
    red = kColours.at(index).red;
    green = kColours.at(index).green;
    blue = kColours.at(index).blue;
    for (int i = 0; i < colourCount; ++i) {
        auto button = std::dynamic_pointer_cast<platform::Button>(bar->viewWithTag(firstColourButtonTag + i));
        if (button && button.get() != &sender) {
            button->setSelected(false);
        }
    }
}

void QuorvelResultViewController::reset() {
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
        details->screenShotImage = mainImageView->image() ? mainImageView->image() : tempDrawImage->image();
    }
    if (auto navigation = navigationController()) {
        navigation->pushViewController(details, true);
        return;
    }
    details->isRecordedView = true;
    QuorvelThemedNavigation::presentOnRoot(QuorvelThemedNavigation::make(details));
}

}  // namespace quorvel
