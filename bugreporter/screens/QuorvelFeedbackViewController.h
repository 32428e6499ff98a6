#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/URL.h"
#include "platform/system/ImagePickerController.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class ActivityIndicatorView;
class BarButtonItem;
class Button;
class Image;
class ImageView;
class Label;
class TextField;
class TextView;
class Window;
}  // namespace platform

namespace quorvel {

// The details screen, last of the report flow: the preview of what will be sent (the annotated image,
// or a video's frame at one second with a play button), a description, an optional e-mail address,
// replacing the image or the video from the photo library, and "Send" (in the bar and in the view),
// which checks the input in a fixed order and then sends the report to the service's addIssue.
//
// The creator sets screenShotImage or selectedVideoURL (a video takes over 0.7 s after loading, and is
// what is sent), and isRecordedView when it presents the screen in a navigation controller of its
// own. Frames are computed once, when the view loads. Nothing is stored: a failed report is dropped
// once the user confirms its alert. Main thread only; the service's callbacks hold the screen until
// the reply has been handled.
class QuorvelFeedbackViewController : public platform::ViewController,
                                      public platform::TextFieldDelegate,
                                      public platform::ImagePickerControllerDelegate {
public:
    static constexpr const char* kVersionText = "Quorvel 1.0.31";
    static constexpr double kVideoDelay = 0.7;

    static std::shared_ptr<QuorvelFeedbackViewController> create();
    std::string className() const override { return "QuorvelFeedbackViewController"; }

    std::shared_ptr<platform::Image> screenShotImage;
    // A window a creator may hand over, hidden and released when the screen closes (none here).
    std::shared_ptr<platform::Window> alertWindow;
    std::optional<platform::URL> selectedVideoURL;
    bool isRecordedView { false };
    std::shared_ptr<platform::TextView> descriptionTextView;
    std::shared_ptr<platform::TextField> emailTextfield;
    std::shared_ptr<platform::ImageView> bugImage;
    std::shared_ptr<platform::Label> versionLabel;
    std::shared_ptr<platform::Button> replaceImageButton;
    std::shared_ptr<platform::Button> replaceVideoButton;
    std::shared_ptr<platform::Button> playVideoButton;
    std::shared_ptr<platform::BarButtonItem> nextButton;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicatorView;

    virtual void layoutDetailsScreen();
    virtual void styleInputs();
    virtual void configureNavigationBar();
    // The video's frame at one second; none without a video or when no frame can be read.
    virtual std::shared_ptr<platform::Image> videoThumbnail();
    virtual void closeButtonAction();
    virtual void backButtonAction();
    // Validation, then sending.
    virtual void nextButtonAction();
    virtual void loadVideoView();
    // Plays the video in the platform's player screen, presented over this one.
    virtual void playVideoButtonAction();
    // The photo library's picker, for a movie (with its confirmation step) or for a picture.
    virtual void replaceVideoButtonAction();
    virtual void replaceImgaeButtonAction();
    virtual void dismissKeyBoard();

    // The first validation message that the current input earns, none when it passes.
    std::optional<std::string> validationMessage();
    // The report: gathers the form, shows the indicator, disables the bar's "Send" and calls addIssue.
    void sendReport();
    // What the picker hands back: a picture (anything that is not a movie) becomes the preview and
    // is pushed in a new annotate screen; a movie's file becomes the video and its frame the preview.
    // A cancel keeps everything (the picker dismisses itself).
    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                                            const platform::ImagePickerInfo& info) override;

    void viewDidLoad() override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    bool textFieldShouldReturn(platform::TextField& textField) override;

protected:
    QuorvelFeedbackViewController() = default;

private:
    // The picker of the photo library over this screen, for one media type.
    void presentMediaPicker(std::string_view mediaType, bool allowsEditing);
    // The video's frame in the preview, the image gone, the play button shown.
    void showVideoPreview();
    // Resigns the first responder when it lies in this screen's view, as ending editing does.
    void endEditing();
    void hideAlertWindow();
    // The result alert of a sending: re-enables the screen and dismisses it on the alert's button.
    void showResult(std::string message, std::optional<std::string> title);
};

}  // namespace quorvel
