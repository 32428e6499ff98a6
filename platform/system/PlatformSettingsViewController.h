#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class Label;
class Window;

// The platform's settings page of the application, which the settings URL opens: the application's
// name and its permissions for the photo library and for location, each with a switch that grants
// or withdraws it (the photo library's kept in the application's platform settings), and "Done", which closes
// the page. It is shown in a window of its own above the application's windows.
class PlatformSettingsViewController : public ViewController {
public:
    static std::shared_ptr<PlatformSettingsViewController> create();

    // Shows the page (a fresh one; a page already shown is replaced), or closes it.
    static void show();
    static void close();
    // The page on the screen, if any.
    static std::shared_ptr<PlatformSettingsViewController> shown();

    // What the two switches do: grant what is not granted, withdraw what is.
    void togglePhotos();
    void toggleLocation();

    void loadView() override;

private:
    PlatformSettingsViewController() = default;
    void refresh();

    std::shared_ptr<Label> m_photosState;
    std::shared_ptr<Button> m_photosSwitch;
    std::shared_ptr<Label> m_locationState;
    std::shared_ptr<Button> m_locationSwitch;
};

}  // namespace platform
