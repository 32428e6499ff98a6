#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoDecoder.h"
#include "platform/net/URL.h"

namespace platform {

// A media file on a file URL. Made for any URL (as the platform makes assets lazily); what the file
// holds is read once, on first use, and a file that is missing or not a video answers a zero
// duration, no video track, and the error that loading() names.
class URLAsset {
public:
    static std::shared_ptr<URLAsset> create(const URL& url);

    const URL& url() const { return m_url; }
    // The file's path; empty for a URL that is not a file URL.
    std::filesystem::path path() const;

    MediaTime duration() const;
    bool hasVideoTrack() const;
    bool hasAudioTrack() const;
    // The pictures' size in pixels (no track transform applied).
    Size naturalSize() const;
    // None when the file could be read as a video; else why not.
    std::optional<MediaError> loadingError() const;

private:
    explicit URLAsset(URL url) : m_url(std::move(url)) {}
    void load() const;

    URL m_url;
    mutable std::once_flag m_loaded;
    mutable std::optional<VideoInfo> m_info;
    mutable std::optional<MediaError> m_error;
};

}  // namespace platform
