/*
 * Builds an export session for a video asset off the caller's thread. The request is queued on the
 * global queue, where the asset's kind, the file's presence and the preset are checked in that
 * order. The handler then gets either a session with empty info, or no session with exactly one
 * error entry.
 */
#include "platform/photos/ImageManager.h"

#include <system_error>

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/URLAsset.h"
#include "platform/photos/Asset.h"

namespace platform {

ImageManager& ImageManager::defaultManager() {
    static ImageManager manager;
    return manager;
}

void ImageManager::requestExportSessionForVideo(const std::shared_ptr<Asset>& asset,
                                                const VideoRequestOptions& /*options*/,
                                                std::string_view exportPreset,
                                                ExportSessionHandler handler) {
    // The preset is copied into a string because the caller's string_view need not outlive this
    // call.
    DispatchQueue::global()->async([asset, preset = std::string(exportPreset), handler = std::move(handler)] {
        ImageManagerInfo info;
        std::shared_ptr<AssetExportSession> session;
        // An error while checking the file makes is_regular_file return false, so it is reported
        // as a missing file.
        std::error_code ec;
        if (!asset || asset->mediaType() != AssetMediaType::video) {
            info.emplace(imageManagerInfoKey::error,
                         MediaError { MediaError::Code::NoVideoTrack, "The asset is not a video" });
        } else if (!std::filesystem::is_regular_file(asset->filePath(), ec)) {
            info.emplace(imageManagerInfoKey::error,
                         MediaError { MediaError::Code::FileNotFound,
                                      "The video's file is no longer in the library" });
        } else if (!(session = AssetExportSession::create(URLAsset::create(asset->fileURL()), preset))) {
            info.emplace(imageManagerInfoKey::error, MediaError { MediaError::Code::InvalidArgument,
                                                                  "No export preset named " + preset });
        }
        if (handler) {
            handler(std::move(session), info);
        }
    });
}

}  // namespace platform
