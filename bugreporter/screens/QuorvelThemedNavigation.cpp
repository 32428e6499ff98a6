/*
 * Builds the themed navigation controller in which report screens are shown, and presents
 * controllers on the framework's root view controller. make reads the theme colour once while
 * configuring the bar, so a later theme change does not reach bars already made.
 */
#include "bugreporter/screens/QuorvelThemedNavigation.h"

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/DeviceProfile.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/NavigationController.h"

namespace quorvel {

namespace {

// A clear image in place of the bar's hairline: the bar then draws no line.
std::shared_ptr<platform::Image> noShadowImage() {
    // A 1×1 non-opaque context at scale 1 yields a transparent image; when the context cannot be
    // opened, the bar gets null.
    auto context = platform::ImageContext::begin({ 1, 1 }, false, 1);
    return context ? platform::ImageContext::finish(std::move(context)) : nullptr;
}

}  // namespace

std::shared_ptr<platform::NavigationController> QuorvelThemedNavigation::make(
    const std::shared_ptr<platform::ViewController>& root) {
    // The bar and presentation style are set before the controller is returned, so callers can
    // present it as it is.
    auto navigation = platform::NavigationController::create(root);
    const auto theme = QuorvelSDK::themeColor();
    const platform::TextAttributes whiteTitle { platform::Color::whiteColor(), std::nullopt };
    const auto& bar = navigation->navigationBar();
    bar->setTranslucent(true);
    bar->setBarStyle(platform::BarStyle::defaultStyle);
    bar->setShadowImage(noShadowImage());
    bar->setBarTintColor(theme);
    bar->setBackgroundColor(theme);
    bar->setTintColor(platform::Color::whiteColor());
    bar->setTitleTextAttributes(whiteTitle);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
    // Both paths set the theme background and white title, so bars look the same on either side of
    // version 15.
    if (platform::DeviceProfile::current().isOSVersionAtLeast(15, 0)) {
        platform::NavigationBarAppearance appearance;
        appearance.configureWithOpaqueBackground();
        appearance.setTitleTextAttributes(whiteTitle);
        appearance.setBackgroundColor(theme);
        bar->setStandardAppearance(appearance);
        bar->setScrollEdgeAppearance(appearance);
    }
    return navigation;
}

void QuorvelThemedNavigation::presentOnRoot(const std::shared_ptr<platform::ViewController>& controller) {
    // The root is looked up at each call, not kept.
    if (auto root = QuorvelUtils::sharedInstance()->rootViewController()) {
        root->present(controller, true);
    }
}

}  // namespace quorvel
