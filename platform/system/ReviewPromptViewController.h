#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;

// The platform's rating sheet: a card over a dimmed screen with "Enjoying <name>?", a line of five
// stars and "Not Now". Its buttons call StoreReviewController::rate() and dismissPrompt().
class ReviewPromptViewController : public ViewController {
public:
    static std::shared_ptr<ReviewPromptViewController> create(const std::string& applicationName);

    const std::string& title() const { return m_title; }
    // The star buttons, left to right, and "Not Now" (after the view loaded).
    const std::vector<std::shared_ptr<Button>>& starButtons() const { return m_stars; }
    const std::shared_ptr<Button>& notNowButton() const { return m_notNow; }

    void loadView() override;

private:
    explicit ReviewPromptViewController(const std::string& applicationName);

    std::string m_title;
    std::vector<std::shared_ptr<Button>> m_stars;
    std::shared_ptr<Button> m_notNow;
};

}  // namespace platform
