#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace quorvel {

// The first-run overlay: a full-screen page with the framework's logo and a swinging phone that tells
// the user a shake reports a bug. A tap anywhere dismisses it. Loading its view marks it as seen
// (QuorvelStorageKeys::appInstall), so the start never offers it again, shown or not.
class QuorvelTutorialViewController : public platform::ViewController {
public:
    static std::shared_ptr<QuorvelTutorialViewController> create();

    std::string className() const override { return "QuorvelTutorialViewController"; }

    void viewDidLoad() override;
    // Builds the overlay's views, laid out from the view's frame and the main screen's width.
    virtual void layoutTutorial();
    void dismissAction();

    // The tags of the views a test finds again.
    static constexpr int kLogoTag = 1;
    static constexpr int kPanelTag = 2;
    static constexpr int kShakeTag = 3;
    static constexpr int kMessageTag = 4;
    static constexpr int kHintTag = 5;

protected:
    QuorvelTutorialViewController() = default;
};

}  // namespace quorvel
