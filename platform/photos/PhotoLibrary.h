#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/PlistValue.h"
#include "platform/media/MediaError.h"
#include "platform/photos/Asset.h"

namespace platform {

class Image;

// Sorting of a fetch: by one of an asset's keys ("creationDate", "pixelWidth", "pixelHeight",
// "duration"); an unknown key leaves the order as it was.
struct SortDescriptor {
    std::string key;
    bool ascending { true };
};

struct FetchOptions {
    std::vector<SortDescriptor> sortDescriptors;
    std::optional<AssetMediaType> mediaType;  // none: all media types
    std::size_t fetchLimit { 0 };             // 0: no limit
};

// The device's photo library: a folder that belongs to the device, not to an application, so that
// every application and every launch sees the same pictures and videos. The folder is, in this
// order: the one given to setFolder() (the program's `--photo-library DIR`, or a test's folder); the
// device profile's `photoLibrary.folder`; else "$XDG_DATA_HOME/Lumaro/PhotoLibrary" (XDG_DATA_HOME
// when it is an absolute path, otherwise "~/.local/share"). Its index is PhotoLibraryIndex.
//
// Authorization belongs to each application: its status starts as the device profile says and,
// once changed (by an answered request or on the settings page), is kept in the application's
// platform settings ("Library/PlatformSettings/PhotoLibrary.plist" in its container) and restored at
// launch. A request while the status is not determined shows the platform's permission dialog over
// the application ("Allow", "Don't Allow") when one of its windows is on screen, and otherwise takes
// the profile's next request answer. Its handler runs on a global queue, never on the main thread.
//
// Applications fetch only with access (authorized or limited); the system's own screens and the
// screenshot key read and add assets whatever the application's status. Safe from any thread.
class PhotoLibrary {
public:
    static void setFolder(const std::filesystem::path& folder);
    static std::filesystem::path folder();

    static PhotoAuthorizationStatus authorizationStatus();
    static void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler);
    // The settings page's change, kept in the platform settings.
    static void setAuthorizationStatus(PhotoAuthorizationStatus status);
    // Takes up the status kept by an earlier launch (the program's entry calls it once).
    static void restoreAuthorization();
    static std::filesystem::path settingsFile();

    // The application's fetch: empty without access.
    static std::vector<std::shared_ptr<Asset>> fetchAssets(const FetchOptions& options);
    // The system's own view of the library, whatever the application may see.
    static std::vector<std::shared_ptr<Asset>> allAssets(const FetchOptions& options);

    // Adds a picture as a PNG file named "IMG_nnnn.PNG", or a copy of a video file under its own
    // name; the creation date is `date`. None, with `error` set, when the input is not a picture or
    // a video the platform can read, or the folder cannot take it.
    static std::shared_ptr<Asset> saveImage(const Image& image, Date date, MediaError* error = nullptr);
    static std::shared_ptr<Asset> saveVideoFile(const std::filesystem::path& file,
                                                Date date,
                                                MediaError* error = nullptr);

    // Forgets the answers taken from the profile (tests).
    static void resetForTesting();

    PhotoLibrary() = delete;
};

}  // namespace platform
