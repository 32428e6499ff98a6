/*
 * Keeps a JSON index of the photo folder in step with the files in it. Every load or add first
 * takes an exclusive flock on a lock file in the folder, then reconciles the index with the
 * folder. Damaged and duplicate records, and records whose file is gone, are dropped; files no
 * record names are probed and added. The index is rewritten only when something changed, and add
 * renames the caller's partial file to a free name before it writes the index.
 */
#include "platform/photos/PhotoLibraryIndex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/media/VideoDecoder.h"

namespace platform {

namespace {

using nlohmann::json;

// Holds the folder's advisory lock for its lifetime (flock on a lock file beside the index).
class FolderLock {
public:
    // Creates the folder so the lock file can be made in it; flock then blocks until any other
    // holder, in this or another process, releases the lock.
    explicit FolderLock(const std::filesystem::path& folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        m_fd = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_EX);
        }
    }
    // A descriptor of -1 marks a lock that was never taken, so there is nothing to release.
    ~FolderLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd { -1 };
};

// The keys must match those fromJson reads; the stored name goes under "file".
json toJson(const Asset::Record& r) {
    return json { { "identifier", r.localIdentifier },
                  { "mediaType", static_cast<int>(r.mediaType) },
                  { "creationDate", r.creationDate.secondsSince1970 },
                  { "filename", r.filename },
                  { "file", r.storedName },
                  { "typeIdentifier", r.typeIdentifier },
                  { "pixelWidth", r.pixelWidth },
                  { "pixelHeight", r.pixelHeight },
                  { "duration", r.duration } };
}

std::optional<Asset::Record> fromJson(const json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    // A missing key or a value of the wrong kind throws, and the record is then dropped as
    // damaged.
    try {
        Asset::Record r;
        r.localIdentifier = j.at("identifier").get<std::string>();
        int type = j.at("mediaType").get<int>();
        // Accepts only AssetMediaType's raw values from 0 to 3; any other number drops the record.
        if (type < 0 || type > 3) {
            return std::nullopt;
        }
        r.mediaType = static_cast<AssetMediaType>(type);
        r.creationDate.secondsSince1970 = j.at("creationDate").get<double>();
        r.filename = j.at("filename").get<std::string>();
        r.storedName = j.at("file").get<std::string>();
        r.typeIdentifier = j.at("typeIdentifier").get<std::string>();
        r.pixelWidth = j.at("pixelWidth").get<int>();
        r.pixelHeight = j.at("pixelHeight").get<int>();
        r.duration = j.at("duration").get<double>();
        // A record may only name a plain file of the folder itself.
        if (r.localIdentifier.empty() || r.storedName.empty() ||
            r.storedName.find('/') != std::string::npos || r.storedName == "." || r.storedName == "..") {
            return std::nullopt;
        }
        return r;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Hidden files (the lock file and partial saves), the index and any name containing .partial are
// never probed as assets.
bool isBookkeeping(const std::string& name) {
    return name.empty() || name[0] == '.' || name == PhotoLibraryIndex::indexFileName ||
           name.find(".partial") != std::string::npos;
}

Date modificationDate(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return Date::now();
    }
    return Date { static_cast<double>(info.st_mtim.tv_sec) +
                  static_cast<double>(info.st_mtim.tv_nsec) / 1e9 };
}

}  // namespace

// Names the record after the file and takes the file's modification time as its creation date. A
// known image or movie extension limits the probe to that kind, while a file of unknown type is
// tried as an image first, then as a video.
std::optional<Asset::Record> PhotoLibraryIndex::probe(const std::filesystem::path& file) {
    Asset::Record r;
    r.localIdentifier = UUID::random().uuidString();
    r.filename = file.filename().string();
    r.storedName = r.filename;
    r.creationDate = modificationDate(file);
    std::string type = typeIdentifier::forExtension(file);
    if (type.empty() || typeIdentifier::isImage(type)) {
        if (auto image = Image::fromFile(file)) {
            r.mediaType = AssetMediaType::image;
            // A decodable file with an unknown extension is recorded with the PNG type identifier.
            r.typeIdentifier = type.empty() ? std::string(typeIdentifier::png) : type;
            r.pixelWidth = image->pixelWidth();
            r.pixelHeight = image->pixelHeight();
            return r;
        }
    }
    if (type.empty() || typeIdentifier::isMovie(type)) {
        if (auto decoder = VideoDecoder::open(file)) {
            r.mediaType = AssetMediaType::video;
            r.typeIdentifier = type.empty() ? std::string(typeIdentifier::mpeg4Movie) : type;
            r.pixelWidth = decoder->info().width;
            r.pixelHeight = decoder->info().height;
            r.duration = decoder->info().duration;
            return r;
        }
    }
    return std::nullopt;
}

std::vector<Asset::Record> PhotoLibraryIndex::checkedRecords(bool& changed) const {
    std::vector<Asset::Record> records;
    changed = false;
    auto bytes = FileManager::defaultManager().contents(m_folder / indexFileName);
    bool readable = false;
    if (bytes) {
        // With exceptions turned off, bad JSON parses to a discarded value, which is_object
        // rejects.
        json document = json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
        if (document.is_object() && document.contains("assets") && document["assets"].is_array()) {
            readable = true;
            for (const auto& entry : document["assets"]) {
                if (auto record = fromJson(entry)) {
                    records.push_back(std::move(*record));
                } else {
                    changed = true;  // a damaged record: its file comes back through the scan below
                }
            }
        }
    }
    // A missing, unparsable or wrongly shaped index marks the records as changed so the index is
    // written anew; only an index file that exists is logged as damaged.
    if (!readable) {
        std::error_code ec;
        if (std::filesystem::exists(m_folder / indexFileName, ec)) {
            log::linef("Photo library: the index in %s is damaged; it is rebuilt from the files",
                       m_folder.c_str());
        }
        changed = true;
    }

    // Records whose file is gone, and records that repeat a file or an identifier, are dropped.
    std::set<std::string> files;
    std::set<std::string> identifiers;
    // Records earlier in the index win: a later record naming the same file or identifier is
    // dropped. Because of the short-circuit, a record whose file is gone claims neither its name
    // nor its identifier.
    std::erase_if(records, [&](const Asset::Record& r) {
        std::error_code ec;
        bool keep = std::filesystem::is_regular_file(m_folder / r.storedName, ec) &&
                    files.insert(r.storedName).second && identifiers.insert(r.localIdentifier).second;
        changed = changed || !keep;
        return !keep;
    });

    // Files that no record names are probed and added.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        std::string name = entry.path().filename().string();
        // Skips files a kept record already names, as well as directories and other entries that
        // are not regular files.
        if (isBookkeeping(name) || files.count(name) || !entry.is_regular_file(ec)) {
            continue;
        }
        // A file neither reader can open stays unrecorded and is probed again on every load.
        if (auto record = probe(entry.path())) {
            records.push_back(std::move(*record));
            changed = true;
        }
    }
    return records;
}

bool PhotoLibraryIndex::write(const std::vector<Asset::Record>& records) const {
    json list = json::array();
    for (const auto& r : records) {
        list.push_back(toJson(r));
    }
    json document { { "version", 1 }, { "assets", list } };
    std::string text = document.dump(1);
    auto written = FileManager::defaultManager().createFile(m_folder / indexFileName,
                                                            Data(text.begin(), text.end()), 0644);
    if (!written) {
        log::linef("Photo library: the index cannot be written: %s", written.error().message.c_str());
    }
    // Only add acts on the result; load ignores it.
    return written.ok();
}

std::vector<Asset::Record> PhotoLibraryIndex::load() const {
    FolderLock lock(m_folder);
    bool changed = false;
    auto records = checkedRecords(changed);
    // An unchanged index is not rewritten, so repeated loads write nothing.
    if (changed) {
        write(records);
    }
    return records;
}

std::optional<Asset::Record> PhotoLibraryIndex::add(Asset::Record record,
                                                    const std::filesystem::path& partialFile) const {
    FolderLock lock(m_folder);
    bool changed = false;
    auto records = checkedRecords(changed);
    std::filesystem::path name = record.filename;
    std::string stored = name.string();
    std::error_code ec;
    // Finds a free stored name by adding a suffix to the stem: with IMG_0004.PNG and
    // IMG_0004-2.PNG present, the file is stored as IMG_0004-3.PNG, and the index's own name is
    // never used.
    for (int n = 2; std::filesystem::exists(m_folder / stored, ec) || stored == indexFileName; ++n) {
        stored = name.stem().string() + "-" + std::to_string(n) + name.extension().string();
    }
    // If the rename fails, the partial file is left in place and the caller removes it.
    std::filesystem::rename(partialFile, m_folder / stored, ec);
    if (ec) {
        log::linef("Photo library: %s cannot be added: %s", stored.c_str(), ec.message().c_str());
        return std::nullopt;
    }
    record.storedName = stored;
    // The new record goes last, so it also comes last among ties in allAssets.
    records.push_back(record);
    if (!write(records)) {
        // Without a written index the moved file is removed; otherwise the next load would probe
        // it back in as an asset.
        std::filesystem::remove(m_folder / stored, ec);
        return std::nullopt;
    }
    return record;
}

}  // namespace platform
