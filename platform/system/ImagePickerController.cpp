/*
 * Shows the photo library as a grid of thumbnails and hands the chosen item to the delegate.
 * loadView fetches the assets newest first, keeps the requested media types, builds the grid and
 * loads the thumbnails on a background queue. A tapped photo is read and reported at once. A
 * tapped video, when editing is allowed, first shows a confirmation screen whose Choose button
 * continues; either way the video is transcoded to a temporary QuickTime file before it is
 * reported. m_confirming and m_preparing gate which taps are honoured: while a movie is being
 * prepared, picks, Choose and Cancel are all ignored.
 */
#include "platform/system/ImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/graphics/Image.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoTranscoder.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutletNames.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace platform {

namespace {

// Height of the title bar and its buttons; the grid starts directly below it.
constexpr Float kBarHeight = 44;
constexpr Float kSpacing = 2;
// Longest side of a thumbnail, in pixels, for both pictures and movie frames.
constexpr Float kThumbnailPixels = 256;

// Records the view under an outlet name so it can be found by name.
void name(const std::shared_ptr<View>& view, const std::string& outlet) {
    OutletNames::record(NibObject { view, nullptr, nullptr }, outlet);
}

// Rounds to whole seconds and clamps negative values to 0. For example, 125.4 becomes "2:05" and
// −3 becomes "0:00"; minutes are not split into hours.
std::string clockText(double seconds) {
    auto whole = static_cast<long>(std::lround(std::max(0.0, seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// A small picture of an asset: the picture itself, or a movie's first frame.
std::shared_ptr<Image> thumbnailOf(const Asset& asset) {
    // A movie's first frame is generated at that maximum size; a picture is read in full and
    // scaled down afterwards.
    std::shared_ptr<Image> picture;
    if (asset.mediaType() == AssetMediaType::video) {
        auto generator = AssetImageGenerator::create(URLAsset::create(asset.fileURL()));
        generator->setMaximumSize({ kThumbnailPixels, kThumbnailPixels });
        return generator->copyImageAtTime(MediaTime::make(0, 1), nullptr, nullptr);
    }
    picture = Image::fromFile(asset.filePath());
    if (!picture) {
        return nullptr;
    }
    Size size = picture->size();
    // Scales only downward. A 4032 × 3024 photo gives a factor of 256/4032 ≈ 0.063, so about 256 ×
    // 192, while a 200 × 100 picture is returned unscaled.
    double factor = std::min(1.0, kThumbnailPixels / std::max(size.width, size.height));
    return factor < 1 ? picture->scaledTo({ size.width * factor, size.height * factor }) : picture;
}

// high maps to the highest preset, low to the low preset, and every other quality to medium. The
// output name is unique in the container's tmp folder, so repeated picks never overwrite each
// other.
VideoTranscoder::Request copyRequest(const Asset& asset, ImagePickerQualityType quality) {
    std::string_view preset =
        quality == ImagePickerQualityType::high  ? AssetExportSession::presetHighestQuality
        : quality == ImagePickerQualityType::low ? AssetExportSession::presetLowQuality
                                                 : AssetExportSession::presetMediumQuality;
    VideoTranscoder::Request request;
    request.input = asset.filePath();
    request.output = AppContainer::tmp() / (ProcessInfo::globallyUniqueString() + ".MOV");
    request.container = VideoTranscoder::Container::quickTime;
    request.maxLongSide = AssetExportSession::maxLongSide(preset);
    return request;
}

std::shared_ptr<Button> barButton(const Rect& frame, const char* title, const char* outlet) {
    auto button = Button::create(ButtonType::system, frame);
    button->setTitle(title);
    name(button, outlet);
    return button;
}

}  // namespace

// Without an override, cancelling only dismisses the picker.
void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismiss(true);
}

std::shared_ptr<ImagePickerController> ImagePickerController::create() {
    return std::shared_ptr<ImagePickerController>(new ImagePickerController);
}

// Only pictures are offered until the media types are changed.
ImagePickerController::ImagePickerController() : m_mediaTypes { std::string(typeIdentifier::image) } {
    setModalPresentationStyle(ModalPresentationStyle::fullScreen);
}

ImagePickerController::~ImagePickerController() = default;

// Every source except the camera is available.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::camera;
}

std::vector<std::string> ImagePickerController::availableMediaTypes(ImagePickerSourceType type) {
    if (!isSourceTypeAvailable(type)) {
        return {};
    }
    return { std::string(typeIdentifier::image), std::string(typeIdentifier::movie) };
}

void ImagePickerController::loadView() {
    Rect bounds = Screen::main().bounds();
    // The bar sits under the top safe-area inset, and never less than 20 points from the top.
    Float top = std::max<Float>(20, Screen::main().safeAreaInsets().top);
    auto root = View::create(bounds);
    root->setBackgroundColor(Color::whiteColor());
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);

    bool images =
        std::find(m_mediaTypes.begin(), m_mediaTypes.end(), typeIdentifier::image) != m_mediaTypes.end();
    bool movies =
        std::find(m_mediaTypes.begin(), m_mediaTypes.end(), typeIdentifier::movie) != m_mediaTypes.end();
    auto title = Label::create(Rect { 100, top, bounds.width() - 200, kBarHeight });
    // Both types give "Library", only movies gives "Videos", and anything else gives "Photos",
    // including a list that has neither type.
    title->setText(images && movies ? "Library" : movies ? "Videos" : "Photos");
    title->setFont(Font::boldSystemFont(17));
    title->setTextAlignment(TextAlignment::center);
    root->addSubview(title);

    auto cancelButton =
        barButton(Rect { bounds.width() - 90, top, 80, kBarHeight }, "Cancel", "pickerCancel");
    cancelButton->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    cancelButton->addTarget(
        sharedController(), ControlEvent::touchUpInside,
        [](ViewController& picker, Control&) { static_cast<ImagePickerController&>(picker).cancel(); });
    root->addSubview(cancelButton);

    m_grid =
        ScrollView::create(Rect { 0, top + kBarHeight, bounds.width(), bounds.height() - top - kBarHeight });
    m_grid->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    root->addSubview(m_grid);

    // Newest first, of the media types asked for.
    FetchOptions options;
    // Sorted on creationDate with the flag set to false, which together with the comment above
    // means newest first.
    options.sortDescriptors.push_back({ "creationDate", false });
    for (auto& asset : PhotoLibrary::allAssets(options)) {
        // Videos are kept when movies were asked for, and every other type when images were;
        // assets of unknown type are always dropped.
        bool wanted = asset->mediaType() == AssetMediaType::video ? movies : images;
        if (wanted && asset->mediaType() != AssetMediaType::unknown) {
            m_assets.push_back(std::move(asset));
        }
    }
    setView(root);
    buildGrid();
    loadThumbnails();
}

void ImagePickerController::buildGrid() {
    Float width = m_grid->bounds().width();
    // Three columns on phones, five on pads. A 375-wide grid with three columns gives cells of
    // floor((375 − 4) / 3) = 123, so each cell advances 125 points.
    std::size_t columns = DeviceProfile::current().idiom == UserInterfaceIdiom::Pad ? 5u : 3u;
    Float side =
        std::floor((width - kSpacing * static_cast<Float>(columns - 1)) / static_cast<Float>(columns));
    // An empty library gets a label instead of cells and no content size.
    if (m_assets.empty()) {
        auto empty = Label::create(Rect { 20, 80, width - 40, 30 });
        empty->setText("No Photos or Videos");
        empty->setTextAlignment(TextAlignment::center);
        empty->setTextColor(Color::darkGrayColor());
        m_grid->addSubview(empty);
        return;
    }
    for (std::size_t i = 0; i < m_assets.size(); ++i) {
        Float x = static_cast<Float>(i % columns) * (side + kSpacing);
        std::size_t row = i / columns;
        Float y = static_cast<Float>(row) * (side + kSpacing);
        auto cell = Button::create(ButtonType::custom, Rect { x, y, side, side });
        cell->setBackgroundColor(Color::white(0.9));
        cell->setClipsToBounds(true);
        // The image view ignores touches, so taps reach the cell button underneath.
        auto picture = ImageView::create(Rect { 0, 0, side, side });
        picture->setContentMode(ContentMode::scaleAspectFill);
        picture->setUserInteractionEnabled(false);
        cell->addSubview(picture);
        if (m_assets[i]->mediaType() == AssetMediaType::video) {
            auto length = Label::create(Rect { 4, side - 20, side - 8, 18 });
            length->setText(clockText(m_assets[i]->duration()));
            length->setTextColor(Color::whiteColor());
            length->setFont(Font::boldSystemFont(12));
            length->setTextAlignment(TextAlignment::right);
            length->setUserInteractionEnabled(false);
            cell->addSubview(length);
        }
        // Each cell captures its own index, which pickAsset checks against m_assets again.
        cell->addTarget(sharedController(), ControlEvent::touchUpInside,
                        [i](ViewController& picker, Control&) {
                            static_cast<ImagePickerController&>(picker).pickAsset(i);
                        });
        name(cell, "pickerAsset" + std::to_string(i));
        m_grid->addSubview(cell);
        // One image view per asset, in the same order, so m_thumbnails[i] belongs to m_assets[i].
        m_thumbnails.push_back(picture);
    }
    // The row count is rounded up: 7 assets in 3 columns make 3 rows, a content height of 3 × 125
    // = 375.
    std::size_t rowCount = (m_assets.size() + columns - 1) / columns;
    auto rows = static_cast<Float>(rowCount);
    m_grid->setContentSize({ width, rows * (side + kSpacing) });
}

void ImagePickerController::loadThumbnails() {
    if (m_assets.empty()) {
        return;
    }
    m_loadingThumbnails = true;
    std::weak_ptr<ViewController> weak = sharedController();
    // The asset list is copied into the background job, and the picker is reached only through a
    // weak pointer. If the picker has gone by the time the pictures are ready, they are discarded.
    DispatchQueue::global()->async([weak, assets = m_assets] {
        std::vector<std::shared_ptr<Image>> pictures;
        pictures.reserve(assets.size());
        for (const auto& asset : assets) {
            pictures.push_back(thumbnailOf(*asset));
        }
        DispatchQueue::main()->async([weak, pictures = std::move(pictures)] {
            auto picker = std::static_pointer_cast<ImagePickerController>(weak.lock());
            if (!picker) {
                return;
            }
            // Stops at the shorter of the two lists; a thumbnail that could not be made becomes a
            // null image.
            for (std::size_t i = 0; i < pictures.size() && i < picker->m_thumbnails.size(); ++i) {
                picker->m_thumbnails[i]->setImage(pictures[i]);
            }
            picker->m_loadingThumbnails = false;
        });
    });
}

void ImagePickerController::pickAsset(std::size_t index) {
    assertMainThread();
    // Ignores indexes out of range, and any tap while a movie is being prepared or confirmed.
    if (index >= m_assets.size() || m_preparing || m_confirming) {
        return;
    }
    const auto& asset = m_assets[index];
    if (asset->mediaType() == AssetMediaType::video) {
        if (m_allowsEditing) {
            showConfirmation(asset);
        } else {
            prepareMovie(asset);
        }
        return;
    }
    // A photo is read in full here, not taken from the thumbnail, and reported without any copying
    // step.
    auto picture = Image::fromFile(asset->filePath());
    if (!picture) {
        auto alert = AlertController::create("Cannot Open Photo", "This photo cannot be read.",
                                             AlertControllerStyle::alert);
        alert->addAction(AlertAction::create("OK", AlertActionStyle::cancel));
        present(alert, true);
        return;
    }
    ImagePickerInfo info { { imagePickerInfoKey::mediaType, std::string(typeIdentifier::image) },
                           { imagePickerInfoKey::originalImage, picture } };
    if (m_allowsEditing) {
        // With editing allowed, the edited image is the same picture as the original.
        info.emplace(imagePickerInfoKey::editedImage, picture);
    }
    finish(info);
}

void ImagePickerController::showConfirmation(const std::shared_ptr<Asset>& asset) {
    // Setting this makes cancel return to the grid and makes choose continue with this asset.
    m_confirming = asset;
    Rect bounds = view()->bounds();
    Float top = std::max<Float>(20, Screen::main().safeAreaInsets().top);
    // The bottom bar is 64 points tall and sits above the bottom safe-area inset.
    Float bottom = bounds.height() - std::max<Float>(0, Screen::main().safeAreaInsets().bottom) - 64;
    m_confirmation = View::create(bounds);
    m_confirmation->setBackgroundColor(Color::blackColor());
    m_confirmation->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    m_confirmationPicture = ImageView::create(Rect { 0, top, bounds.width(), bottom - top });
    m_confirmationPicture->setContentMode(ContentMode::scaleAspectFit);
    m_confirmationPicture->setImage(AssetImageGenerator::create(URLAsset::create(asset->fileURL()))
                                        ->copyImageAtTime(MediaTime::make(0, 1), nullptr, nullptr));
    m_confirmation->addSubview(m_confirmationPicture);

    // The same outlet name as the grid's Cancel, and it calls cancel too, which here only closes
    // the confirmation.
    auto back = barButton(Rect { 10, bottom + 10, 90, 44 }, "Cancel", "pickerCancel");
    back->setTitleColor(Color::whiteColor());
    back->addTarget(sharedController(), ControlEvent::touchUpInside, [](ViewController& picker, Control&) {
        static_cast<ImagePickerController&>(picker).cancel();
    });
    m_confirmation->addSubview(back);
    auto chooseButton =
        barButton(Rect { bounds.width() - 100, bottom + 10, 90, 44 }, "Choose", "pickerChoose");
    chooseButton->setTitleColor(Color::whiteColor());
    chooseButton->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    chooseButton->addTarget(
        sharedController(), ControlEvent::touchUpInside,
        [](ViewController& picker, Control&) { static_cast<ImagePickerController&>(picker).choose(); });
    m_confirmation->addSubview(chooseButton);
    auto length = Label::create(Rect { 110, bottom + 10, bounds.width() - 220, 44 });
    length->setText(clockText(asset->duration()));
    length->setTextColor(Color::whiteColor());
    length->setTextAlignment(TextAlignment::center);
    m_confirmation->addSubview(length);
    view()->addSubview(m_confirmation);
}

void ImagePickerController::showGrid() {
    if (m_confirmation) {
        m_confirmation->removeFromSuperview();
    }
    // Clearing m_confirming lets pickAsset take taps again.
    m_confirmation.reset();
    m_confirmationPicture.reset();
    m_confirming.reset();
}

void ImagePickerController::choose() {
    assertMainThread();
    // Repeated taps on Choose during preparation are ignored.
    if (m_confirming && !m_preparing) {
        prepareMovie(m_confirming);
    }
}

void ImagePickerController::cancel() {
    assertMainThread();
    // A cancel during preparation is dropped; the transcode finishes and is reported as usual.
    if (m_preparing) {
        return;
    }
    if (m_confirming) {
        showGrid();  // from the movie back to the grid
        return;
    }
    auto delegate = m_delegate.lock();
    if (delegate) {
        delegate->imagePickerControllerDidCancel(*this);
    } else {
        dismiss(true);
    }
}

void ImagePickerController::prepareMovie(const std::shared_ptr<Asset>& asset) {
    // The flag blocks further picks, Choose and Cancel until the background transcode reports
    // back.
    m_preparing = true;
    m_spinner = ActivityIndicatorView::create(ActivityIndicatorViewStyle::large);
    m_spinner->setCenter(view()->bounds().center());
    m_spinner->startAnimating();
    view()->addSubview(m_spinner);
    std::weak_ptr<ViewController> weak = sharedController();
    // The request, including its output path, is built now on the main thread, and the job
    // captures it by value.
    DispatchQueue::global()->async([weak, request = copyRequest(*asset, m_videoQuality)] {
        MediaError error;
        bool copied = VideoTranscoder::transcode(request, nullptr, &error);
        // Only the copied flag, the output path and the error text go back to the main queue, and
        // the picker is found again through the weak pointer.
        DispatchQueue::main()->async([weak, copied, output = request.output, message = error.message] {
            auto picker = std::static_pointer_cast<ImagePickerController>(weak.lock());
            if (!picker) {
                return;
            }
            // Cleared before the outcome is shown, so after a failed copy the grid or the
            // confirmation screen takes taps again.
            picker->m_preparing = false;
            picker->m_spinner->removeFromSuperview();
            picker->m_spinner.reset();
            if (!copied) {
                auto alert =
                    AlertController::create("Cannot Use Video", message, AlertControllerStyle::alert);
                alert->addAction(AlertAction::create("OK", AlertActionStyle::cancel));
                picker->present(alert, true);
                return;
            }
            // The reported URL points at the transcoded copy in tmp, not at the library's own
            // file.
            picker->finish({ { imagePickerInfoKey::mediaType, std::string(typeIdentifier::movie) },
                             { imagePickerInfoKey::mediaURL, URL::fileURL(output) } });
        });
    });
}

void ImagePickerController::finish(const ImagePickerInfo& info) {
    // Without a delegate the picker only dismisses, and the info is not delivered.
    if (auto delegate = m_delegate.lock()) {
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    } else {
        dismiss(true);
    }
}

}  // namespace platform
