#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/net/URL.h"
#include "platform/system/ImagePickerController.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Bundle;
class Button;
class Image;
class ImageView;
class View;
}  // namespace platform

namespace quorvel {

class QuorvelCustomExtenstion;

// The annotate screen, first of the report flow: the snapshot, on which the user draws with a finger
// in one of five colours (3 points wide, round caps, red until a colour is chosen), a reset button,
// the record and gallery buttons, a close item and a forward item that opens the details screen with
// the annotated image (or with the chosen video instead).
//
// Its whole view is built in code when it loads, from the view's frame, the main screen's bounds and
// the key window's safe-area insets; the colour bar carries tag 10001, its colour buttons tags 500 to
// 504. Strokes are drawn into bitmaps of the image view's size at one pixel per point: until the
// first stroke ends the snapshot sits in tempDrawImage, and each ended stroke merges everything into
// mainImageView.
//
// Instead of the image, the report can carry a video: one chosen from the photo library with the
// gallery button, or a recording of the screen. The record button asks for photo access and opens the
// broadcast sheet; when the capture starts the screen dismisses itself and the stop window floats over
// the application (its pen draws over it); when any capture ends, the library's newest video is
// fetched 2.5 s later and the details screen opens with it. The stop window's actions, which the
// screen installs (stop at load, pen when it disappears), and a pending fetch keep a dismissed screen
// alive until a newer annotate screen replaces them. Main thread only; the fetched video arrives off
// it and is handed to the main queue.
class QuorvelResultViewController : public platform::ViewController,
                                    public platform::ImagePickerControllerDelegate {
public:
    static constexpr int colourBarTag = 10001;
    static constexpr int firstColourButtonTag = 500;
    static constexpr int colourCount = 5;

    static std::shared_ptr<QuorvelResultViewController> create();
    std::string className() const override { return "QuorvelResultViewController"; }

    // Stroke colour components (0 to 1), width in points and opacity.
    double red { 1.0 };
    double green { 0.0 };
    double blue { 0.0 };
    double brush { 3.0 };
    double opacity { 1.0 };
    // The layout's working height, the key window's top inset, and whether that inset is exactly 20.
    platform::Float safeAreaHeight { 0 };
    platform::Float topPadding { 0 };
    bool isNonNotchDevice { false };
    std::shared_ptr<platform::Button> recordingVideoButton;
    std::shared_ptr<platform::Button> openGalleryButton;
    // A video that the details screen gets instead of the image.
    std::optional<platform::URL> chosenVideoURL;
    // Whether the current touch sequence has moved, and its last place in mainImageView.
    bool mouseSwiped { false };
    platform::Point lastPoint;
    // The snapshot, set by the creator before the view loads.
    std::shared_ptr<platform::Image> screenshot;
    std::shared_ptr<platform::ImageView> mainImageView;
    std::shared_ptr<platform::ImageView> tempDrawImage;
    // The shared screen-recording object.
    const std::shared_ptr<QuorvelCustomExtenstion> customExtension;

    virtual void layoutAnnotateScreen();
    virtual void configureNavigationBar();
    // The record button: photo access first, then the broadcast sheet.
    virtual void recordVideoButtonAction();
    // The photo library's movies in the system picker; a chosen one goes forward at once.
    virtual void openGalleryButtonAction();
    virtual void pencilPressed(platform::Button& sender);
    virtual void reset();
    // The screen's capture state changed (or the stop window's stop action ran).
    virtual void capturedChange();
    virtual void backButtonAction();
    virtual void nextButtonAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                                            const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

protected:
    QuorvelResultViewController();

private:
    std::shared_ptr<platform::Button> makeVideoButton(const platform::Rect& frame);
    void addColourBar(const std::shared_ptr<platform::Bundle>& bundle);
    std::shared_ptr<QuorvelResultViewController> sharedSelf();
    // The recording steps of loading: the record button's title, the capture observer, the stop action.
    void prepareRecording();
    // 2.5 s from now: the newest recording becomes the chosen video and goes forward.
    void fetchRecordingLater();
};

}  // namespace quorvel
