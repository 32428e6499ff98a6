#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlistValue.h"
#include "platform/net/URL.h"

namespace platform {

// With the platform's raw values.
enum class AssetMediaType { unknown = 0, image = 1, video = 2, audio = 3 };
enum class AssetResourceType { photo = 1, video = 2 };

// One file behind an asset: its kind, its type identifier (platform/media/TypeIdentifiers.h) and its
// original file name.
struct AssetResource {
    AssetResourceType type { AssetResourceType::photo };
    std::string uniformTypeIdentifier;
    std::string originalFilename;
};

// One picture or video of the photo library, as it stood when it was fetched: an immutable value.
class Asset {
public:
    struct Record {
        std::string localIdentifier;
        AssetMediaType mediaType { AssetMediaType::unknown };
        Date creationDate;
        std::string filename;    // the name the user sees ("IMG_0001.PNG")
        std::string storedName;  // the file's name in the library's folder
        std::string typeIdentifier;
        int pixelWidth { 0 };
        int pixelHeight { 0 };
        double duration { 0 };  // seconds; 0 for pictures
        bool operator==(const Record&) const = default;
    };

    Asset(Record record, std::filesystem::path folder)
        : m_record(std::move(record)), m_folder(std::move(folder)) {}

    const std::string& localIdentifier() const { return m_record.localIdentifier; }
    AssetMediaType mediaType() const { return m_record.mediaType; }
    Date creationDate() const { return m_record.creationDate; }
    int pixelWidth() const { return m_record.pixelWidth; }
    int pixelHeight() const { return m_record.pixelHeight; }
    double duration() const { return m_record.duration; }
    const Record& record() const { return m_record; }

    // The values the asset answers by key: "filename" (text), "creationDate", "mediaType",
    // "pixelWidth", "pixelHeight", "duration". None for another key.
    std::optional<PlistValue> valueForKey(std::string_view key) const;
    std::vector<AssetResource> resources() const;

    // Where its file lies (for the system's own screens and the image manager).
    std::filesystem::path filePath() const { return m_folder / m_record.storedName; }
    URL fileURL() const { return URL::fileURL(filePath()); }

private:
    Record m_record;
    std::filesystem::path m_folder;
};

}  // namespace platform
