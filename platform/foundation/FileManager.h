#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PlistValue.h"

namespace platform {

// What the file system says about one item.
struct FileAttributes {
    std::uint64_t size { 0 };
    bool isDirectory { false };
    // Permission bits only (for example 0600).
    mode_t posixPermissions { 0 };
    Date modificationDate;
};

// The platform's file manager: plain file-system operations whose failures are error values.
// Stateless, so safe from any thread.
class FileManager {
public:
    using Path = std::filesystem::path;

    static FileManager& defaultManager();

    bool fileExists(const Path& path) const;
    // As fileExists(path); also says whether the item is a directory (symbolic links followed).
    bool fileExists(const Path& path, bool& isDirectory) const;

    // Copies a file or a whole directory. Fails with FileExists when something is already at
    // `to`, and never leaves a partial file there: a file is copied beside `to` first and
    // then linked into place.
    Outcome<void> copyItem(const Path& from, const Path& to) const;
    // Moves (renames) an item; fails with FileExists when something is already at `to`. Moves
    // across file systems by copying and then removing the original.
    Outcome<void> moveItem(const Path& from, const Path& to) const;
    // Removes a file or a directory with everything in it; fails with FileNotFound when missing.
    Outcome<void> removeItem(const Path& path) const;
    // Creates a directory, and its missing parents when `withIntermediates` (then an existing
    // directory is success). Every directory it creates gets exactly `mode`.
    Outcome<void> createDirectory(const Path& path, bool withIntermediates, mode_t mode = 0755) const;
    // The names of the items in a directory (without "." and ".."), sorted.
    Outcome<std::vector<std::string>> contentsOfDirectory(const Path& path) const;

    // The whole contents of a file.
    Outcome<Data> contents(const Path& path) const;
    // Writes a whole file atomically: the bytes go to a temporary file in the same directory,
    // which gets exactly `mode`, is flushed to disk and then renamed over `path`. Readers see
    // either the old file or the new one, never a mix; on failure the old file is untouched.
    Outcome<void> createFile(const Path& path, const Data& contents, mode_t mode = 0644) const;

    Outcome<FileAttributes> attributes(const Path& path) const;

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

private:
    FileManager() = default;
};

}  // namespace platform
