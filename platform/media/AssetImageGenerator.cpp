/*
 * Copies one still picture out of a file asset. Each call opens its own VideoDecoder, takes the
 * frame at the requested time and reports that frame's time. It then shrinks the picture when a
 * maximum size is set.
 */
#include "platform/media/AssetImageGenerator.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoDecoder.h"

namespace platform {

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::create(std::shared_ptr<URLAsset> asset) {
    return std::shared_ptr<AssetImageGenerator>(new AssetImageGenerator(std::move(asset)));
}

std::shared_ptr<Image> AssetImageGenerator::copyImageAtTime(MediaTime time,
                                                            MediaTime* actualTime,
                                                            MediaError* error) const {
    // Invalid and negative times are rejected before the file is opened.
    if (!m_asset || !time.isValid() || time.seconds() < 0) {
        if (error) {
            *error = { MediaError::Code::InvalidArgument, "No asset, or a time that is not valid" };
        }
        return nullptr;
    }
    if (!m_asset->url().isFileURL()) {
        if (error) {
            *error = { MediaError::Code::Unreadable, m_asset->url().absoluteString() + " is not a file URL" };
        }
        return nullptr;
    }
    auto decoder = VideoDecoder::open(m_asset->path(), error);
    if (!decoder) {
        return nullptr;
    }
    double found = 0;
    auto image = decoder->imageAt(time.seconds(), &found, error);
    if (!image) {
        return nullptr;
    }
    // The found time is given in the requested time's timescale.
    if (actualTime) {
        *actualTime = MediaTime::fromSeconds(found, time.timescale);
    }
    Size limit = m_maximumSize;
    if (limit.width > 0 || limit.height > 0) {
        Size size = image->size();
        // An axis without a limit gets 1e9 so it never wins the min, and the cap at 1 stops
        // enlargement. For example, 1920×1080 with a limit of 960×0 gives factors 0.5 and 1e9, so
        // 960×540.
        double fx = limit.width > 0 ? limit.width / size.width : 1e9;
        double fy = limit.height > 0 ? limit.height / size.height : 1e9;
        double factor = std::min({ fx, fy, 1.0 });
        if (factor < 1) {
            image = image->scaledTo(
                { std::max<Float>(1, size.width * factor), std::max<Float>(1, size.height * factor) });
        }
    }
    return image;
}

}  // namespace platform
