// A test screen for the platform's media facilities, for a person at the window or for a script:
// "Pick Video" opens the image picker on the device's photo library (movies, editing allowed); the
// chosen video's frame at one second then shows, "Play" opens the system player screen on it, and
// "Export" writes it with the medium preset to the temporary folder and shows the outcome.
//
//     MediaDemo [--photo-library DIR] [--headless --script FILE]
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoPlayer.h"
#include "platform/system/ImagePickerController.h"
#include "platform/system/PlayerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/e2e/DemoApplication.h"

namespace {

using namespace platform;

// The screen is also the image picker's delegate, so a picked movie comes back to the same object
// whose label, image view and chosen URL the buttons then use.
class DemoController : public demo::DemoScreen<DemoController>, public ImagePickerControllerDelegate {
    friend class demo::DemoScreen<DemoController>;

public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                            const ImagePickerInfo& info) override {
        // The picker is dismissed before the info is read, so it goes away even when no movie URL
        // came back; in that case the earlier video, frame and status stay as they were.
        picker.dismiss(true);
        auto found = info.find(imagePickerInfoKey::mediaURL);
        if (found == info.end()) {
            return;
        }
        m_video = std::get<URL>(found->second);
        MediaError error;
        // Asks for the frame at time 1/1, one second in, and lets a failure fill `error`.
        m_frame->setImage(AssetImageGenerator::create(URLAsset::create(*m_video))
                              ->copyImageAtTime(MediaTime::make(1, 1), nullptr, &error));
        // Success is judged by whether the image view now holds an image, and only otherwise is
        // the error's message shown.
        m_status->setText(m_frame->image() ? "Video chosen" : "No frame: " + error.message);
    }

protected:
    void build(View& root, Float width) override {
        Float y = 80;
        // The buttons are 44 tall and 50 apart from y 80, at 80, 130 and 180, so y ends at 230:
        // the status goes at 230 and the frame at 300.
        for (const char* title : { "Pick Video", "Play", "Export" }) {
            auto button = Button::create(ButtonType::system, { 20, y, width - 40, 44 });
            button->setTitle(title);
            // The title is copied into a string the lambda owns, and `act` later compares it with
            // the same three titles.
            std::string name = title;
            button->addTarget(
                sharedController(), ControlEvent::touchUpInside,
                [name](ViewController& c, Control&) { static_cast<DemoController&>(c).act(name); });
            root.addSubview(button);
            y += 50;
        }
        m_status = Label::create({ 20, y, width - 40, 60 });
        m_status->setText("No video");
        m_status->setNumberOfLines(0);
        root.addSubview(m_status);
        m_frame = ImageView::create(Rect { 20, y + 70, width - 40, 300 });
        m_frame->setContentMode(ContentMode::scaleAspectFit);
        root.addSubview(m_frame);
    }

private:
    DemoController() = default;

    // Each title picks one action; "Play" and "Export" do nothing until a movie has been picked
    // and `m_video` is set.
    void act(const std::string& what) {
        if (what == "Pick Video") {
            auto picker = ImagePickerController::create();
            picker->setMediaTypes({ std::string(typeIdentifier::movie) });
            picker->setVideoQuality(ImagePickerQualityType::medium);
            picker->setAllowsEditing(true);
            picker->setDelegate(std::static_pointer_cast<DemoController>(sharedController()));
            present(picker, true);
        } else if (what == "Play" && m_video) {
            auto screen = PlayerViewController::create();
            screen->setPlayer(VideoPlayer::create(*m_video));
            screen->player()->play();
            present(screen, true);
        } else if (what == "Export" && m_video) {
            auto session = AssetExportSession::create(URLAsset::create(*m_video),
                                                      AssetExportSession::presetMediumQuality);
            session->setOutputFileType(typeIdentifier::mpeg4Movie);
            // A globally unique name keeps each export in the temporary folder from overwriting an
            // earlier one.
            session->setOutputURL(
                URL::fileURL(AppContainer::tmp() / (ProcessInfo::globallyUniqueString() + ".mp4")));
            m_status->setText("Exporting");
            // The completion holds the screen only weakly, so a running export does not keep it
            // alive, while the session is captured so its status and error can still be read.
            std::weak_ptr<ViewController> weak = sharedController();
            session->exportAsynchronously([weak, session] {
                bool done = session->status() == ExportSessionStatus::completed;
                std::string message = done ? "Exported" : "Export failed: " + session->error()->message;
                // The message is built first and only the string goes to the main queue, where the
                // label is set.
                DispatchQueue::main()->async([weak, message] {
                    // If the screen is gone by then, the message is dropped.
                    if (auto demo = std::static_pointer_cast<DemoController>(weak.lock())) {
                        demo->m_status->setText(message);
                    }
                });
            });
        }
    }

    std::shared_ptr<Label> m_status;
    std::shared_ptr<ImageView> m_frame;
    std::optional<URL> m_video;
};

}  // namespace

int main(int argc, char** argv) {
    // The generic delegate is used as it is, with no `launched` hook.
    return demo::runDemo<demo::DemoDelegate<DemoController>>(argc, argv);
}
