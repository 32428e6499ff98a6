#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"

namespace platform {

class Asset;
class AssetExportSession;

// Options of a video request. Our library holds every file on the device, so network access is never
// needed; the flag is kept for callers that set it.
struct VideoRequestOptions {
    bool networkAccessAllowed { false };
};

// The keys of a request's information (our own values).
namespace imageManagerInfoKey {
inline constexpr const char* error = "PlatformImageManagerErrorKey";
}  // namespace imageManagerInfoKey

using ImageManagerInfo = std::map<std::string, MediaError, std::less<>>;

// Hands out what the photo library's assets hold. requestExportSessionForVideo answers on a global
// queue, never on the main thread and never within the call: with an export session on the asset's
// file at the preset, or with none and an error under imageManagerInfoKey::error (an asset that is not
// a video, a file that is gone, a preset the platform does not have).
class ImageManager {
public:
    static ImageManager& defaultManager();

    using ExportSessionHandler =
        std::function<void(std::shared_ptr<AssetExportSession> session, const ImageManagerInfo& info)>;
    void requestExportSessionForVideo(const std::shared_ptr<Asset>& asset,
                                      const VideoRequestOptions& options,
                                      std::string_view exportPreset,
                                      ExportSessionHandler handler);

private:
    ImageManager() = default;
};

}  // namespace platform
