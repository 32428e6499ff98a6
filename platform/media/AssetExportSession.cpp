/*
 * Runs video exports. A session exists only for a known preset, and it keeps its output URL and
 * file type under its mutex. exportAsynchronously marks it waiting and hands run() to the global
 * queue. run() snapshots the settings, checks cancellation, file type and path, then builds a
 * transcoder request from the preset. finish() records the final status and error and calls the
 * stored completion once.
 */
#include "platform/media/AssetExportSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoTranscoder.h"

namespace platform {

namespace {

struct Preset {
    std::string_view name;
    int maxLongSide;
    int quality;
};

// A maxLongSide of 0 keeps the source size; quality goes to the transcoder unchanged as
// request.quality.
constexpr Preset kPresets[] {
    { AssetExportSession::presetLowQuality, 640, 28 },
    { AssetExportSession::presetMediumQuality, 960, 24 },
    { AssetExportSession::presetHighestQuality, 0, 20 },
};

const Preset* findPreset(std::string_view name) {
    for (const auto& preset : kPresets) {
        if (preset.name == name) {
            return &preset;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<AssetExportSession> AssetExportSession::create(std::shared_ptr<URLAsset> asset,
                                                               std::string_view presetName) {
    // Rejecting unknown presets here is what lets run() use findPreset's result without a null
    // check.
    if (!asset || !findPreset(presetName)) {
        return nullptr;
    }
    return std::shared_ptr<AssetExportSession>(
        new AssetExportSession(std::move(asset), std::string(presetName)));
}

std::vector<std::string> AssetExportSession::allExportPresets() {
    std::vector<std::string> names;
    for (const auto& preset : kPresets) {
        names.emplace_back(preset.name);
    }
    return names;
}

int AssetExportSession::maxLongSide(std::string_view presetName) {
    const Preset* preset = findPreset(presetName);
    return preset ? preset->maxLongSide : -1;
}

std::optional<URL> AssetExportSession::outputURL() const {
    std::lock_guard lock(m_mutex);
    return m_outputURL;
}

void AssetExportSession::setOutputURL(std::optional<URL> url) {
    std::lock_guard lock(m_mutex);
    m_outputURL = std::move(url);
}

std::vector<std::string> AssetExportSession::supportedFileTypes() {
    return { std::string(typeIdentifier::quickTimeMovie), std::string(typeIdentifier::mpeg4Movie) };
}

std::optional<std::string> AssetExportSession::outputFileType() const {
    std::lock_guard lock(m_mutex);
    return m_outputFileType;
}

void AssetExportSession::setOutputFileType(std::string_view type) {
    if (type != typeIdentifier::quickTimeMovie && type != typeIdentifier::mpeg4Movie) {
        log::linef(
            "AssetExportSession: the file type \"%.*s\" is not supported; the output file type stays as it "
            "was",
            static_cast<int>(type.size()), type.data());
        return;
    }
    std::lock_guard lock(m_mutex);
    m_outputFileType = std::string(type);
}

ExportSessionStatus AssetExportSession::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<MediaError> AssetExportSession::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void AssetExportSession::exportAsynchronously(std::function<void()> completion) {
    {
        std::lock_guard lock(m_mutex);
        // A call while one export is waiting or exporting is ignored, and its completion is never
        // called.
        if (m_status == ExportSessionStatus::waiting || m_status == ExportSessionStatus::exporting) {
            log::line("AssetExportSession: an export of this session is already running");
            return;
        }
        m_status = ExportSessionStatus::waiting;
        m_error.reset();
        m_completion = std::move(completion);
    }
    // The platform keeps a session alive while it exports.
    DispatchQueue::global()->async([self = shared_from_this()] { self->run(); });
}

void AssetExportSession::cancelExport() {
    // Only sets the atomic flag; run() reads it before starting and passes its address to the
    // transcoder.
    m_cancelled = true;
}

void AssetExportSession::run() {
    VideoTranscoder::Request request;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            m_status = ExportSessionStatus::cancelled;
        } else {
            m_status = ExportSessionStatus::exporting;
        }
        // A URL that is not a file URL gives an empty path, which fails below as if none were set.
        // Any file type other than QuickTime, including none, maps to MPEG-4 here; none is
        // rejected below.
        request.output = m_outputURL && m_outputURL->isFileURL() ? std::filesystem::path(m_outputURL->path())
                                                                 : std::filesystem::path();
        request.container = m_outputFileType == std::string(typeIdentifier::quickTimeMovie)
                                ? VideoTranscoder::Container::quickTime
                                : VideoTranscoder::Container::mpeg4;
    }
    // The flag is read again outside the lock, so a cancel that came before run() ends the export
    // as cancelled without calling the transcoder.
    if (m_cancelled) {
        finish(ExportSessionStatus::cancelled,
               MediaError { MediaError::Code::Cancelled, "The export was cancelled" });
        return;
    }
    // Failures are checked in a fixed order: cancellation, then file type, then output path, each
    // with its own error.
    if (!outputFileType()) {
        finish(ExportSessionStatus::failed,
               MediaError { MediaError::Code::InvalidArgument, "No output file type was set" });
        return;
    }
    if (request.output.empty()) {
        finish(ExportSessionStatus::failed,
               MediaError { MediaError::Code::InvalidArgument, "No output file URL was set" });
        return;
    }
    // Never null: create() only builds sessions whose preset is in kPresets, and the preset name
    // is fixed at construction.
    const Preset* preset = findPreset(m_presetName);
    request.input = m_asset->path();
    request.maxLongSide = preset->maxLongSide;
    request.quality = preset->quality;
    MediaError error;
    if (VideoTranscoder::transcode(request, &m_cancelled, &error)) {
        finish(ExportSessionStatus::completed, std::nullopt);
    } else {
        // A failed transcode whose error code is Cancelled ends as cancelled; any other code ends
        // as failed.
        finish(error.code == MediaError::Code::Cancelled ? ExportSessionStatus::cancelled
                                                         : ExportSessionStatus::failed,
               std::move(error));
    }
}

void AssetExportSession::finish(ExportSessionStatus status, std::optional<MediaError> error) {
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_error = std::move(error);
        // The completion is taken out under the lock and called after it is released. It then runs
        // once, and it can call status() and error() without deadlocking.
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    if (completion) {
        completion();
    }
}

}  // namespace platform
