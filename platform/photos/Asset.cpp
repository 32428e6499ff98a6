/*
 * Answers an asset's keyed values and its one resource from the record it was built with, so every
 * call on the same asset gives the same result.
 */
#include "platform/photos/Asset.h"

namespace platform {

std::optional<PlistValue> Asset::valueForKey(std::string_view key) const {
    if (key == "filename") {
        return PlistValue(m_record.filename);
    }
    if (key == "creationDate") {
        return PlistValue(m_record.creationDate);
    }
    if (key == "mediaType") {
        return PlistValue(static_cast<int>(m_record.mediaType));
    }
    if (key == "pixelWidth") {
        return PlistValue(m_record.pixelWidth);
    }
    if (key == "pixelHeight") {
        return PlistValue(m_record.pixelHeight);
    }
    if (key == "duration") {
        return PlistValue(m_record.duration);
    }
    return std::nullopt;
}

std::vector<AssetResource> Asset::resources() const {
    // Only a video record yields a video resource; image, audio and unknown media types all map to
    // photo.
    AssetResourceType type =
        m_record.mediaType == AssetMediaType::video ? AssetResourceType::video : AssetResourceType::photo;
    return { AssetResource { type, m_record.typeIdentifier, m_record.filename } };
}

}  // namespace platform
