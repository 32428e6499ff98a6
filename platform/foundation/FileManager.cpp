#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

using Path = FileManager::Path;
using Code = FoundationError::Code;

FoundationError systemFailure(int error, const std::string& what, const Path& path, Code fallback) {
    Code code = fallback;
    if (error == ENOENT) {
        code = Code::FileNotFound;
    } else if (error == EEXIST) {
        code = Code::FileExists;
    } else if (error == ENOTDIR) {
        code = Code::NotADirectory;
    }
    return FoundationError { code, what + " \"" + path.string() + "\": " + std::strerror(error), error };
}

FoundationError failure(Code code, const std::string& what, const Path& path) {
    return FoundationError { code, what + " \"" + path.string() + "\"", 0 };
}

// Closes a descriptor when it goes out of scope (unless released).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd { -1 };
};

// A temporary file beside its target, removed again unless it was placed.
class TemporaryFile {
public:
    explicit TemporaryFile(const Path& target) {
        Path parent = target.parent_path();
        if (parent.empty()) {
            parent = ".";
        }
        // Built piece by piece: GCC 12 warns falsely about `"." + std::string` at -O3.
        std::string name(".");
        name += target.filename().string();
        name += ".XXXXXX";
        std::string pattern = (parent / name).string();
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        m_error = m_fd < 0 ? errno : 0;
        m_path = pattern;
    }
    ~TemporaryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_placed && m_error == 0) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int creationError() const { return m_error; }
    int fd() const { return m_fd; }
    const Path& path() const { return m_path; }
    void setPlaced() { m_placed = true; }

    // Gives the file exactly `mode`, flushes it to disk and closes it; answers errno or 0.
    int finish(mode_t mode) {
        if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0) {
            return errno;
        }
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    Path m_path;
    int m_fd { -1 };
    int m_error { 0 };
    bool m_placed { false };
};

int writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Makes a rename durable: flushes the directory that holds the new name.
void syncDirectoryOf(const Path& path) {
    Path parent = path.parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    FileDescriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

bool itemExists(const Path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Puts `from` at `to` unless something is already there; answers errno or 0.
int renameWithoutReplacing(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot rename without replacing; a hard link refuses to replace too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

Outcome<void> copyFile(const Path& from, const Path& to) {
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        return systemFailure(errno, "Cannot open", from, Code::FileReadFailed);
    }
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) {
        return systemFailure(errno, "Cannot read", from, Code::FileReadFailed);
    }
    TemporaryFile temporary(to);
    if (temporary.creationError() != 0) {
        return systemFailure(temporary.creationError(), "Cannot create a file beside", to,
                             Code::FileWriteFailed);
    }
    std::vector<std::uint8_t> buffer(std::size_t { 64 } * 1024);
    for (;;) {
        ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return systemFailure(errno, "Cannot read", from, Code::FileReadFailed);
        }
        if (got == 0) {
            break;
        }
        if (int error = writeAll(temporary.fd(), buffer.data(), static_cast<std::size_t>(got))) {
            return systemFailure(error, "Cannot write", to, Code::FileWriteFailed);
        }
    }
    if (int error = temporary.finish(info.st_mode & 07777)) {
        return systemFailure(error, "Cannot write", to, Code::FileWriteFailed);
    }
    if (int error = renameWithoutReplacing(temporary.path(), to)) {
        return systemFailure(error, "Cannot copy to", to, Code::FileWriteFailed);
    }
    temporary.setPlaced();
    syncDirectoryOf(to);
    return {};
}

}  // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

bool FileManager::fileExists(const Path& path) const {
    bool isDirectory = false;
    return fileExists(path, isDirectory);
}

bool FileManager::fileExists(const Path& path, bool& isDirectory) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

Outcome<void> FileManager::copyItem(const Path& from, const Path& to) const {
    bool isDirectory = false;
    if (!fileExists(from, isDirectory)) {
        return failure(Code::FileNotFound, "No such item to copy:", from);
    }
    if (itemExists(to)) {
        return failure(Code::FileExists, "An item already exists at", to);
    }
    if (!isDirectory) {
        return copyFile(from, to);
    }
    std::error_code error;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    if (error) {
        return systemFailure(error.value(), "Cannot copy to", to, Code::FileWriteFailed);
    }
    return {};
}

Outcome<void> FileManager::moveItem(const Path& from, const Path& to) const {
    if (!itemExists(from)) {
        return failure(Code::FileNotFound, "No such item to move:", from);
    }
    int error = renameWithoutReplacing(from, to);
    if (error == EXDEV) {
        if (auto copied = copyItem(from, to); !copied) {
            return copied;
        }
        return removeItem(from);
    }
    if (error != 0) {
        return systemFailure(error, "Cannot move to", to, Code::FileWriteFailed);
    }
    return {};
}

Outcome<void> FileManager::removeItem(const Path& path) const {
    if (!itemExists(path)) {
        return failure(Code::FileNotFound, "No such item to remove:", path);
    }
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        return systemFailure(error.value(), "Cannot remove", path, Code::FileWriteFailed);
    }
    return {};
}

Outcome<void> FileManager::createDirectory(const Path& path, bool withIntermediates, mode_t mode) const {
    auto makeOne = [mode](const Path& directory) -> int {
        if (::mkdir(directory.c_str(), mode) != 0) {
            return errno;
        }
        ::chmod(directory.c_str(), mode);  // exactly `mode`, whatever the umask took away
        return 0;
    };
    if (!withIntermediates) {
        if (int error = makeOne(path)) {
            return systemFailure(error, "Cannot create the directory", path, Code::FileWriteFailed);
        }
        return {};
    }
    Path partial;
    for (const auto& component : path) {
        partial /= component;
        if (component.empty() || component == "/" || component == "." || component == "..") {
            continue;
        }
        bool isDirectory = false;
        if (fileExists(partial, isDirectory)) {
            if (!isDirectory) {
                return failure(Code::NotADirectory, "Not a directory:", partial);
            }
            continue;
        }
        int error = makeOne(partial);
        // Another thread or process may have made it meanwhile.
        if (error != 0 && !(error == EEXIST && fileExists(partial, isDirectory) && isDirectory)) {
            return systemFailure(error, "Cannot create the directory", partial, Code::FileWriteFailed);
        }
    }
    return {};
}

Outcome<std::vector<std::string>> FileManager::contentsOfDirectory(const Path& path) const {
    std::error_code error;
    std::filesystem::directory_iterator entries(path, error);
    if (error) {
        return systemFailure(error.value(), "Cannot list the directory", path, Code::FileReadFailed);
    }
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Outcome<Data> FileManager::contents(const Path& path) const {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return systemFailure(errno, "Cannot open", path, Code::FileReadFailed);
    }
    Data bytes;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return systemFailure(errno, "Cannot read", path, Code::FileReadFailed);
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

Outcome<void> FileManager::createFile(const Path& path, const Data& contents, mode_t mode) const {
    TemporaryFile temporary(path);
    if (temporary.creationError() != 0) {
        return systemFailure(temporary.creationError(), "Cannot create a file beside", path,
                             Code::FileWriteFailed);
    }
    if (int error = writeAll(temporary.fd(), contents.data(), contents.size())) {
        return systemFailure(error, "Cannot write", path, Code::FileWriteFailed);
    }
    if (int error = temporary.finish(mode)) {
        return systemFailure(error, "Cannot write", path, Code::FileWriteFailed);
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        return systemFailure(errno, "Cannot write", path, Code::FileWriteFailed);
    }
    temporary.setPlaced();
    syncDirectoryOf(path);
    return {};
}

Outcome<FileAttributes> FileManager::attributes(const Path& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return systemFailure(errno, "Cannot read the attributes of", path, Code::FileReadFailed);
    }
    FileAttributes attributes;
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    attributes.isDirectory = S_ISDIR(info.st_mode);
    attributes.posixPermissions = info.st_mode & 07777;
    attributes.modificationDate.secondsSince1970 =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return attributes;
}

}  // namespace platform
