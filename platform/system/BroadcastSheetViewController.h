#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class Label;

// The broadcast sheet's card at the bottom of a dimmed screen: the recorder's name, the preferred
// extension, a line for the countdown or a failure, the main button ("Start Recording" or "Stop
// Recording") and "Cancel". Its buttons call BroadcastSheet; BroadcastSheet tells it what to show.
class BroadcastSheetViewController : public ViewController {
public:
    static std::shared_ptr<BroadcastSheetViewController> create(std::string preferredExtension);

    const std::string& preferredExtension() const { return m_preferredExtension; }
    // The main button and "Cancel" (after the view loaded).
    const std::shared_ptr<Button>& mainButton() const { return m_main; }
    const std::shared_ptr<Button>& cancelButton() const { return m_cancel; }

    // The main button for the recorder's state: "Start Recording" or "Stop Recording".
    void showRecorderState();
    // The countdown's seconds left, on the main button, which takes no taps meanwhile.
    void showCountdown(int secondsLeft);
    // A line under the title (empty: none).
    void showMessage(const std::string& message);

    void loadView() override;

private:
    explicit BroadcastSheetViewController(std::string preferredExtension);

    std::string m_preferredExtension;
    std::shared_ptr<Label> m_message;
    std::shared_ptr<Button> m_main;
    std::shared_ptr<Button> m_cancel;
};

}  // namespace platform
