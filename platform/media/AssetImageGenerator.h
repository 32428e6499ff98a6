#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

namespace platform {

class Image;
class URLAsset;

// Copies single pictures out of a video asset. By default it applies no track transform and sets no
// size limit: the picture comes at the video's own pixel size. The picture at a time is the one shown
// then: the last frame that starts at or before it. A file that is missing, unreadable, without
// video or without a decodable picture gives no image and an error. Safe to call from any thread; the
// work happens on the calling thread.
class AssetImageGenerator {
public:
    static std::shared_ptr<AssetImageGenerator> create(std::shared_ptr<URLAsset> asset);

    bool appliesPreferredTrackTransform() const { return m_appliesPreferredTrackTransform; }
    // Our files carry no rotation, so the transform is the identity either way.
    void setAppliesPreferredTrackTransform(bool applies) { m_appliesPreferredTrackTransform = applies; }
    // Zero: no limit. Otherwise the picture is scaled down, keeping its aspect, to fit.
    Size maximumSize() const { return m_maximumSize; }
    void setMaximumSize(Size size) { m_maximumSize = size; }

    // The picture at `time`; `actualTime` (when given) receives the time of the frame it comes from.
    std::shared_ptr<Image> copyImageAtTime(MediaTime time, MediaTime* actualTime, MediaError* error) const;

private:
    explicit AssetImageGenerator(std::shared_ptr<URLAsset> asset) : m_asset(std::move(asset)) {}

    std::shared_ptr<URLAsset> m_asset;
    bool m_appliesPreferredTrackTransform { false };
    Size m_maximumSize {};
};

}  // namespace platform
