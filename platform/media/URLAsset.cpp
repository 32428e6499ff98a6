/*
 * Reads a file URL's video description once, on first use. Every query calls load(), whose
 * call_once opens the file with VideoDecoder and keeps either its info or the error; later queries
 * answer from what was kept without opening the file again.
 */
#include "platform/media/URLAsset.h"

namespace platform {

std::shared_ptr<URLAsset> URLAsset::create(const URL& url) {
    return std::shared_ptr<URLAsset>(new URLAsset(url));
}

std::filesystem::path URLAsset::path() const {
    return m_url.isFileURL() ? std::filesystem::path(m_url.path()) : std::filesystem::path();
}

void URLAsset::load() const {
    std::call_once(m_loaded, [this] {
        // A URL that is not a file URL fails here without touching the disk.
        if (!m_url.isFileURL()) {
            m_error =
                MediaError { MediaError::Code::Unreadable, m_url.absoluteString() + " is not a file URL" };
            return;
        }
        MediaError error;
        if (auto decoder = VideoDecoder::open(path(), &error)) {
            m_info = decoder->info();
        } else {
            m_error = std::move(error);
        }
    });
}

MediaTime URLAsset::duration() const {
    load();
    return m_info ? MediaTime::fromSeconds(m_info->duration) : MediaTime::make(0, 600);
}

bool URLAsset::hasVideoTrack() const {
    load();
    // A video track is reported exactly when the decoder opened, because VideoDecoder::open()
    // fails for files without a decodable video stream.
    return m_info.has_value();
}

bool URLAsset::hasAudioTrack() const {
    load();
    return m_info && m_info->hasAudio;
}

Size URLAsset::naturalSize() const {
    load();
    return m_info ? Size { static_cast<Float>(m_info->width), static_cast<Float>(m_info->height) } : Size {};
}

std::optional<MediaError> URLAsset::loadingError() const {
    load();
    return m_error;
}

}  // namespace platform
