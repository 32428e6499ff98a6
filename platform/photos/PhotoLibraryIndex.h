#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/photos/Asset.h"

namespace platform {

// The photo library's folder and its index file ("Index.json": one record per asset). The index is
// checked against the folder whenever it is read: a record whose file is gone is dropped, a media file
// that no record names is probed and added (its creation date is the file's modification time), and an
// index that cannot be read is rebuilt from the files alone. The files are the truth; the index only
// keeps what they cannot tell (identifiers, names, exact dates).
//
// Every reader and writer, in this process or another, holds an advisory lock on the folder while it
// reads, checks and writes, and the index is replaced atomically, so launches and applications that
// share the library see it whole.
class PhotoLibraryIndex {
public:
    explicit PhotoLibraryIndex(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& folder() const { return m_folder; }

    // The records, checked against the folder (and the index rewritten when they changed).
    std::vector<Asset::Record> load() const;
    // Moves `partialFile` (a file already in the folder, under a name that ends in ".partial") into
    // the library as `record`, under the same lock as the check: the stored name is the record's
    // file name, with "-2", "-3", ... added to its stem when that name is taken. Answers the record
    // as stored; none when the file cannot be moved or the index cannot be written.
    std::optional<Asset::Record> add(Asset::Record record, const std::filesystem::path& partialFile) const;
    // A record for a media file of the folder, from what the file itself tells; none when it is no
    // picture or video the platform can read.
    static std::optional<Asset::Record> probe(const std::filesystem::path& file);

    static constexpr const char* indexFileName = "Index.json";

private:
    std::vector<Asset::Record> checkedRecords(bool& changed) const;
    bool write(const std::vector<Asset::Record>& records) const;

    std::filesystem::path m_folder;
};

}  // namespace platform
