#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/net/URL.h"

namespace platform {

class URLAsset;

// With the platform's raw values.
enum class ExportSessionStatus {
    unknown = 0,
    waiting = 1,
    exporting = 2,
    completed = 3,
    failed = 4,
    cancelled = 5
};

// Exports a video asset to a new file at a quality preset: the pictures as H.264 and the sound as AAC,
// in the container that the output file type names (QuickTime or MPEG-4).
//
// Presets (our own sizes): low fits the pictures in 640 pixels on their longer side, medium in 960,
// highest keeps their size; none makes them larger.
//
// exportAsynchronously() returns at once; the work runs on a global queue, and the completion runs
// there too, never on the main thread, once status() is completed, failed or cancelled. A failure
// leaves error() set and no file at the output URL; an output URL where a file already exists fails
// rather than replace it. While it exports, the session keeps itself alive.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
    static constexpr std::string_view presetLowQuality = "PlatformExportPresetLowQuality";
    static constexpr std::string_view presetMediumQuality = "PlatformExportPresetMediumQuality";
    static constexpr std::string_view presetHighestQuality = "PlatformExportPresetHighestQuality";

    // None for a preset the platform does not have.
    static std::shared_ptr<AssetExportSession> create(std::shared_ptr<URLAsset> asset,
                                                      std::string_view presetName);
    static std::vector<std::string> allExportPresets();
    // The longest side a preset allows, 0 for the source's size; -1 for an unknown preset.
    static int maxLongSide(std::string_view presetName);

    const std::string& presetName() const { return m_presetName; }
    const std::shared_ptr<URLAsset>& asset() const { return m_asset; }

    std::optional<URL> outputURL() const;
    void setOutputURL(std::optional<URL> url);
    // QuickTime and MPEG-4 movies. A type outside this list leaves the output file type unchanged.
    static std::vector<std::string> supportedFileTypes();
    std::optional<std::string> outputFileType() const;
    void setOutputFileType(std::string_view type);

    void exportAsynchronously(std::function<void()> completion);
    // Stops an export in progress (it then ends cancelled) or one not yet started.
    void cancelExport();

    ExportSessionStatus status() const;
    std::optional<MediaError> error() const;

private:
    AssetExportSession(std::shared_ptr<URLAsset> asset, std::string presetName)
        : m_asset(std::move(asset)), m_presetName(std::move(presetName)) {}
    void run();
    void finish(ExportSessionStatus status, std::optional<MediaError> error);

    std::shared_ptr<URLAsset> m_asset;
    std::string m_presetName;
    mutable std::mutex m_mutex;
    std::optional<URL> m_outputURL;
    std::optional<std::string> m_outputFileType;
    ExportSessionStatus m_status { ExportSessionStatus::unknown };
    std::optional<MediaError> m_error;
    std::function<void()> m_completion;
    std::atomic<bool> m_cancelled { false };
};

}  // namespace platform
