/*
 * Drives the bug reporter's screen-recording flow: the stop window and pen canvas shown over the
 * host window while the screen is captured, and a delayed fetch that exports the photo library's
 * newest video to a temporary file. The stop window's click callbacks and the capture-change
 * observer, installed by restoreRecordingControls, lead into handleStopClick, handlePencilClick
 * and stoppedVideoRecording. These hide the controls and end in fetchLater and
 * fetchLastRecordedVideo. The host window, canvas and stop window are touched on the main thread;
 * only the stop-recording completion is guarded by a mutex, because it is read from the export's
 * callback.
 */
#include "bugreporter/QuorvelCustomExtenstion.h"

#include <filesystem>

#include "bugreporter/QuorvelStopVideoRecordingWindow.h"
#include "bugreporter/service/QuorvelLanguageServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AssetExportSession.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/system/SystemBroadcastPickerView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ToolPicker.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quorvel {

namespace {

// Dereferences the storage service's store without a check, so the service must already hold one
// before any flag is written here.
platform::UserDefaults& defaults() {
    return *QuorvelStorageService::sharedInstance()->storage();
}

std::string localized(std::string_view text) {
    return QuorvelLanguageServices::sharedInstance()->localizedString(text);
}

// The export's file name: a unique name with the extension of the asset's file name, kept as written,
// or "mp4" when it has none.
platform::URL exportURL(const platform::Asset& asset) {
    std::string filename;
    // A missing or non-string value leaves the name empty, which falls to the "mp4" default below.
    if (auto value = asset.valueForKey("filename"); value && value->string()) {
        filename = *value->string();
    }
    std::string extension = std::filesystem::path(filename).extension().string();
    // extension() keeps the dot, so "clip.MOV" gives ".MOV" and substr(1) gives "MOV"; a name
    // without a dot gives an empty extension, and the file ends in ".mp4".
    extension = extension.empty() ? "mp4" : extension.substr(1);
    return platform::URL::fileURL(platform::AppContainer::tmp() /
                                  (platform::ProcessInfo::globallyUniqueString() + "." + extension));
}

}  // namespace

std::shared_ptr<QuorvelCustomExtenstion> QuorvelCustomExtenstion::sharedInstance() {
    // Kept for the life of the process and never destroyed: its windows must not outlive the
    // application object at exit.
    static auto* instance =  // NOLINT(cppcoreguidelines-owning-memory)
        new std::shared_ptr<QuorvelCustomExtenstion>(new QuorvelCustomExtenstion());
    return *instance;
}

QuorvelCustomExtenstion::QuorvelCustomExtenstion()
    : stopButtonWindow(QuorvelStopVideoRecordingWindow::create()), canvas(platform::CanvasView::create()) {}

QuorvelCustomExtenstion::VideoCompletion QuorvelCustomExtenstion::stopRecordingCompletion() const {
    // The completion is returned as a copy taken under the lock, so the caller runs it after the
    // lock is released even if another thread replaces it meanwhile.
    std::lock_guard lock(m_completionMutex);
    return m_stopRecordingCompletion;
}

void QuorvelCustomExtenstion::setStopRecordingCompletion(VideoCompletion completion) {
    std::lock_guard lock(m_completionMutex);
    m_stopRecordingCompletion = std::move(completion);
}

std::shared_ptr<platform::Window> QuorvelCustomExtenstion::hostWindow() {
    // The first listed window that is not the stop overlay is used; the overlay itself is never
    // chosen as host.
    for (const auto& window : platform::Application::shared().windows()) {
        if (window != stopButtonWindow->overlayWindow) {
            return window;
        }
    }
    // The fallback is created once, only while a scene is connected, and reused afterwards; with
    // no other window and no scene this returns null, and callers then skip their window work.
    if (!m_fallbackWindow && !platform::Application::shared().connectedScenes().empty()) {
        m_fallbackWindow = platform::Window::create();
    }
    return m_fallbackWindow;
}

void QuorvelCustomExtenstion::showStopButtonWindow() {
    platform::assertMainThread();
    if (auto window = hostWindow()) {
        // Adding it again brings it to the front.
        window->addSubview(stopButtonWindow->overlayWindow);
    }
    stopButtonWindow->show();
}

void QuorvelCustomExtenstion::restoreRecordingControls(const VideoCompletion& completion) {
    platform::assertMainThread();
    showStopButtonWindow();
    // shared_from_this requires the instance to be owned by a shared_ptr, which sharedInstance
    // provides.
    platform::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), platform::Screen::capturedDidChangeNotification, nullptr,
        [](QuorvelCustomExtenstion& self, const platform::Notification&) { self.stoppedVideoRecording(); });

    std::weak_ptr<QuorvelCustomExtenstion> weak = weak_from_this();
    // The callbacks hold only a weak pointer, so the stop window, owned by this object, does not
    // keep its owner alive.
    stopButtonWindow->onStopClick = [weak, completion] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The flag is ignored: this path fetches for its own `completion`, not for
        // stopRecordingCompletion.
        self->handleStopClick([weak, completion](bool) {
            if (auto self = weak.lock()) {
                self->stopButtonWindow->hide();
                self->setPencilCanvasVisible(false);
                self->fetchLater(completion);
            }
        });
    };
    stopButtonWindow->onPencilClick = [weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->handlePencilClick([weak](bool) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Back above the canvas that the pen may just have laid over it, while captured.
            self->followCapture();
        });
    };
}

void QuorvelCustomExtenstion::followCapture() {
    if (platform::Screen::main().isCaptured()) {
        showStopButtonWindow();
        return;
    }
    stopButtonWindow->hide();
    setPencilCanvasVisible(false);
}

void QuorvelCustomExtenstion::stoppedVideoRecording() {
    // Read before anything is hidden; while the screen is still captured, no fetch is scheduled.
    const bool captured = platform::Screen::main().isCaptured();
    stopButtonWindow->hide();
    setPencilCanvasVisible(false);
    if (!captured) {
        std::weak_ptr<QuorvelCustomExtenstion> weak = weak_from_this();
        fetchLater([weak](const platform::URL& video) {
            auto self = weak.lock();
            // The completion is looked up when the export finishes, not when the timer is set, so
            // a receiver installed in the meantime is the one called; an empty one is skipped.
            if (auto completion = self ? self->stopRecordingCompletion() : nullptr) {
                completion(video);
            }
        });
    }
}

void QuorvelCustomExtenstion::handleStopClick(const FlagCompletion& completion) {
    showBroadcastPicker();
    setPencilCanvasVisible(false);
    // The flag is cleared without waiting for the recording to end; every fetch clears it again.
    defaults().setBool(QuorvelStorageKeys::screenRecordingOn, false);
    if (completion) {
        completion(true);
    }
}

void QuorvelCustomExtenstion::handlePencilClick(const FlagCompletion& completion) {
    // The window's pencil flag is the only record of the pen state; the canvas and the button
    // title follow it.
    const bool on = !stopButtonWindow->isPencilButtonClicked;
    stopButtonWindow->isPencilButtonClicked = on;
    setPencilCanvasVisible(on);
    stopButtonWindow->pencilButton->setTitle(localized(on ? "Hide" : "Pen"));
    if (completion) {
        completion(on);
    }
}

void QuorvelCustomExtenstion::setPencilCanvasVisible(bool visible) {
    platform::assertMainThread();
    auto window = hostWindow();
    if (!window) {
        return;
    }
    auto picker = platform::ToolPicker::sharedToolPicker(window);
    if (visible) {
        // Each show makes a fresh canvas in the screen's bounds and replaces the member, so
        // strokes from an earlier session do not carry over.
        canvas = platform::CanvasView::create(platform::Screen::main().bounds());
        canvas->setTag(canvasTag);
        canvas->setBackgroundColor(platform::Color::clearColor());
        window->addSubview(canvas);
        canvas->setTool({ platform::InkType::pen, platform::Color::blackColor(), penWidth });
        if (picker) {
            picker->addObserver(canvas);
            picker->setVisible(true, canvas);
            canvas->becomeFirstResponder();
        }
        return;
    }
    canvas->setDrawing({});
    if (picker) {
        picker->setVisible(false, canvas);
    }
    // Only the pen's canvases go: the host's own views may carry the same tag (the game's cards do).
    const auto placed = window->subviews();
    // Walks a copy of the subviews taken before any removal, so removing views does not change the
    // sequence being iterated.
    for (const auto& view : placed) {
        if (view->tag() == canvasTag && dynamic_cast<platform::CanvasView*>(view.get()) != nullptr) {
            view->removeFromSuperview();
        }
    }
    canvas->setHidden(true);
}

void QuorvelCustomExtenstion::fetchLater(VideoCompletion completion) {
    // One-shot and not kept: it cannot be cancelled, and holds this object until it fires.
    platform::Timer::scheduledTimer(
        fetchDelay, false, [self = shared_from_this(), completion = std::move(completion)](platform::Timer&) {
            self->fetchLastRecordedVideo(completion);
        });
}

void QuorvelCustomExtenstion::fetchLastRecordedVideo(VideoCompletion completion) {
    auto& store = defaults();
    // Both keys are reset before any check, so even a fetch that ends early leaves recording
    // marked off.
    store.removeObject(QuorvelStorageKeys::recordingTime);
    store.setBool(QuorvelStorageKeys::screenRecordingOn, false);

    // The warning does not stop the fetch; it goes on to query the library.
    if (platform::PhotoLibrary::authorizationStatus() != platform::PhotoAuthorizationStatus::Authorized) {
        const auto utils = QuorvelUtils::sharedInstance();
        auto presenter = utils->rootViewController();
        // Without a root the alert goes to a view controller that is on no screen: it is not seen.
        utils->showAlert(localized(photoAccessWarning), std::string(),
                         presenter ? presenter : platform::ViewController::create());
    }

    platform::FetchOptions options;
    // Ascending by creation date, so back() is the newest asset; when that asset is not a video,
    // nothing is exported even if older videos exist.
    options.sortDescriptors.push_back({ "creationDate", true });
    const auto assets = platform::PhotoLibrary::fetchAssets(options);
    if (assets.empty() || assets.back()->mediaType() != platform::AssetMediaType::video) {
        return;
    }
    const auto& newest = assets.back();
    platform::VideoRequestOptions request;
    request.networkAccessAllowed = true;
    platform::ImageManager::defaultManager().requestExportSessionForVideo(
        newest, request, platform::AssetExportSession::presetMediumQuality,
        [newest, completion = std::move(completion)](
            const std::shared_ptr<platform::AssetExportSession>& session,
            const platform::ImageManagerInfo& info) {
            if (info.contains(platform::imageManagerInfoKey::error)) {
                return;
            }
            // Tries each resource's type identifier as the output type and stops at the first the
            // session accepts; if none is accepted, the type stays unset.
            for (const auto& resource : newest->resources()) {
                if (!session) {
                    break;
                }
                session->setOutputFileType(resource.uniformTypeIdentifier);
                if (session->outputFileType()) {
                    break;
                }
            }
            const platform::URL output = exportURL(*newest);
            if (!session) {
                return;
            }
            session->setOutputURL(output);
            // The export's status is not looked at: the URL is handed on whatever came of it.
            session->exportAsynchronously([output, completion] {
                if (completion) {
                    completion(output);
                }
            });
        });
}

void QuorvelCustomExtenstion::showBroadcastPicker() {
    auto picker = platform::SystemBroadcastPickerView::create();
    const auto bundle = platform::Bundle::main();
    // Restricts the picker to the extension named by the main bundle's identifier, or an empty
    // name when there is no bundle or identifier.
    picker->setPreferredExtension(bundle ? bundle->bundleIdentifier().value_or("") : "");
    // The press is performed only when the class responds to the selector; otherwise no sheet
    // opens.
    if (platform::SystemBroadcastPickerView::respondsToSelector(
            platform::SystemBroadcastPickerView::kButtonPressedSelector)) {
        picker->perform(platform::SystemBroadcastPickerView::kButtonPressedSelector);
    }
}

}  // namespace quorvel
