#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/URL.h"
#include "platform/ui/ViewController.h"

namespace platform {

class ActivityIndicatorView;
class Asset;
class Image;
class ImagePickerController;
class ImageView;
class Label;
class ScrollView;

// With the platform's raw values.
enum class ImagePickerSourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };
enum class ImagePickerQualityType { high = 0, medium = 1, low = 2 };

// The keys of a picker's answer (our own values).
namespace imagePickerInfoKey {
inline constexpr const char* mediaType = "PlatformImagePickerMediaType";          // text: a type identifier
inline constexpr const char* originalImage = "PlatformImagePickerOriginalImage";  // image
inline constexpr const char* editedImage = "PlatformImagePickerEditedImage";  // image, with editing allowed
inline constexpr const char* mediaURL = "PlatformImagePickerMediaURL";        // file URL of a movie
}  // namespace imagePickerInfoKey

using ImagePickerInfoValue = std::variant<std::string, std::shared_ptr<Image>, URL>;
using ImagePickerInfo = std::map<std::string, ImagePickerInfoValue, std::less<>>;

// What the picker tells whoever presented it; both run on the main thread. Without an answer to a
// cancel, the picker dismisses itself.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const ImagePickerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// The system's picker of the photo library's pictures and videos: a grid of thumbnails of the
// library's assets of the chosen media types, newest first, with "Cancel". A tap on a picture answers
// at once with the picture (original and, with editing allowed, edited, which is the same picture: the
// platform has no cropping step). A tap on a movie with editing allowed shows it first, with "Cancel"
// (back to the grid) and "Choose"; then, or at once without editing, the picker makes a copy of the
// movie at its video quality (the export presets of AssetExportSession, in a QuickTime file in the
// application's temporary folder) and answers with that copy's URL. A movie that cannot be copied
// shows an alert and the picker stays.
//
// The picker is the system's: it shows the library whatever the application's photo authorization.
// Scripts tap the cells by the outlets "pickerAsset0", "pickerAsset1", ... (newest first), and the
// buttons by their texts or by "pickerCancel" and "pickerChoose". Main thread only.
class ImagePickerController : public ViewController {
public:
    static std::shared_ptr<ImagePickerController> create();
    ~ImagePickerController() override;

    // Only the photo library is available (the device has no camera here).
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static std::vector<std::string> availableMediaTypes(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerSourceType type) { m_sourceType = type; }
    // Type identifiers (typeIdentifier::image, typeIdentifier::movie); the default is images only.
    const std::vector<std::string>& mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(std::vector<std::string> types) { m_mediaTypes = std::move(types); }
    ImagePickerQualityType videoQuality() const { return m_videoQuality; }
    void setVideoQuality(ImagePickerQualityType quality) { m_videoQuality = quality; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    // Held weakly.
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) {
        m_delegate = delegate;
    }

    // What the grid shows, newest first (read when the view loads).
    const std::vector<std::shared_ptr<Asset>>& assets() const { return m_assets; }
    // The same as a tap on the cell at `index`; "Choose" and "Cancel" as their buttons.
    void pickAsset(std::size_t index);
    void choose();
    void cancel();
    // Whether thumbnails are still being made, and whether a movie is being copied.
    bool isLoadingThumbnails() const { return m_loadingThumbnails; }
    bool isPreparingMovie() const { return m_preparing; }
    // The grid's image views, in the order of assets().
    const std::vector<std::shared_ptr<ImageView>>& thumbnailViews() const { return m_thumbnails; }

    void loadView() override;

private:
    ImagePickerController();
    void buildGrid();
    void loadThumbnails();
    void showConfirmation(const std::shared_ptr<Asset>& asset);
    void showGrid();
    void prepareMovie(const std::shared_ptr<Asset>& asset);
    void finish(const ImagePickerInfo& info);

    ImagePickerSourceType m_sourceType { ImagePickerSourceType::photoLibrary };
    std::vector<std::string> m_mediaTypes;
    ImagePickerQualityType m_videoQuality { ImagePickerQualityType::medium };
    bool m_allowsEditing { false };
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;

    std::vector<std::shared_ptr<Asset>> m_assets;
    std::vector<std::shared_ptr<ImageView>> m_thumbnails;
    std::shared_ptr<ScrollView> m_grid;
    std::shared_ptr<View> m_confirmation;
    std::shared_ptr<ImageView> m_confirmationPicture;
    std::shared_ptr<ActivityIndicatorView> m_spinner;
    std::shared_ptr<Asset> m_confirming;
    bool m_loadingThumbnails { false };
    bool m_preparing { false };
};

}  // namespace platform
