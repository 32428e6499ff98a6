/*
 * Carries out file operations with POSIX calls and turns each failure into a FoundationError that
 * names the path, the step and the system's reason. Whole-file writes and copies first fill a
 * locked temporary file beside the target. They then set its permission bits, flush it to disk,
 * and rename it into place. Finally they flush the directory, so the target holds either the old
 * contents or all of the new ones. The per-file lock is what lets a later write tell an abandoned
 * temporary apart from one still being written. Moves try a rename first and fall back to copy and
 * remove when the two paths are on different file systems.
 */
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

using Path = FileManager::Path;
using Code = FoundationError::Code;

// Three errno values get their own codes: ENOENT gives FileNotFound, EEXIST gives FileExists, and
// ENOTDIR gives NotADirectory. Any other errno keeps the caller's code. The message adds the
// strerror text, and the errno itself is kept in the error.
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

// This is for failures found by a check rather than by a failed system call, so no errno goes with
// them.
FoundationError failure(Code code, const std::string& what, const Path& path) {
    return FoundationError { code, what + " \"" + path.string() + "\"", 0 };
}

// Closes a descriptor when it goes out of scope (unless released).
class FileDescriptor {
public:
    // A negative descriptor, as a failed open returns, is taken as it is and never closed.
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
// The temporary file of an atomic write: ".<name>.XXXXXX" beside the target. Its writer holds an
// exclusive lock on it until the rename is done, so a temporary nobody holds is the remains of a write
// that was interrupted, and the next write of the same target removes it.
class TemporaryFile {
public:
    static constexpr std::size_t kUniqueLength = 6;  // the XXXXXX that mkostemp fills in

    // For the target "dir/a.txt" the pattern is "dir/.a.txt.XXXXXX". A target with no parent goes
    // in the current directory.
    explicit TemporaryFile(const Path& target) {
        Path parent = target.parent_path();
        if (parent.empty()) {
            parent = ".";
        }
        const std::string pattern = (parent / (prefixFor(target) + std::string(kUniqueLength, 'X'))).string();
        // A write removing stale temporaries may take this one in the moment between its creation and
        // its lock; it is then made again.
        constexpr int kAttempts = 8;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string path = pattern;
            // A failure to create the file is final: the errno is kept, no retry is made, and
            // m_path stays empty.
            m_fd = ::mkostemp(path.data(), O_CLOEXEC);
            if (m_fd < 0) {
                m_error = errno;
                return;
            }
            m_path = path;
            struct stat info {};
            const bool locked = ::flock(m_fd, LOCK_EX) == 0;
            // A link count of zero means removeStale unlinked this file after it was made but
            // before the lock was taken. Writing on would then fill a file that has no name.
            const bool linked = ::fstat(m_fd, &info) == 0 && info.st_nlink > 0;
            if (locked && linked) {
                m_error = 0;
                return;
            }
            // The lock failed on a file that still has its name, so that file is removed before
            // trying again. If all eight attempts fail, the object ends with no descriptor and the
            // error EAGAIN.
            if (linked) {
                ::unlink(m_path.c_str());
            }
            ::close(m_fd);
            m_fd = -1;
            m_error = EAGAIN;
        }
    }
    ~TemporaryFile() {
        // m_error is 0 only once a file was made and locked, so m_path then names this writer's
        // own file.
        if (!m_placed && m_error == 0) {
            ::unlink(m_path.c_str());
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // ".<name>.", the start of the name of every temporary file of `target`.
    static std::string prefixFor(const Path& target) {
        // Built piece by piece: GCC 12 warns falsely about `"." + std::string` at -O3.
        std::string prefix(".");
        prefix += target.filename().string();
        prefix += ".";
        return prefix;
    }

    // Removes the temporary files of `target` that no writer holds.
    static void removeStale(const Path& target) {
        Path parent = target.parent_path();
        if (parent.empty()) {
            parent = ".";
        }
        const std::string prefix = prefixFor(target);
        std::error_code error;
        // The error_code overload is used, so a directory that cannot be read yields no entries
        // and nothing is removed.
        for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
            const std::string name = entry.path().filename().string();
            // Only the prefix followed by exactly six letters or digits matches. For the target
            // "a.txt", ".a.txt.Ab3xQ9" matches but ".a.txt.old" does not.
            if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0 ||
                !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
                continue;
            }
            // O_NOFOLLOW keeps a symbolic link with a matching name from being followed.
            // O_NONBLOCK keeps a FIFO with a matching name from blocking the open.
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            struct stat info {};
            // A non-blocking lock is granted only when no writer holds the file, which marks the
            // remains of an interrupted write.
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                ::unlink(entry.path().c_str());
            }
            ::close(fd);
        }
    }

    int creationError() const { return m_error; }
    int fd() const { return m_fd; }
    const Path& path() const { return m_path; }
    // The rename is done: the file stays, and its lock goes with the descriptor at destruction.
    void setPlaced() { m_placed = true; }

    // Gives the file exactly `mode` and flushes it to disk; answers errno or 0. The descriptor stays
    // open, holding the lock, until the file is renamed.
    int finish(mode_t mode) const {
        // mkostemp creates the file with mode 0600, so fchmod gives it the requested bits. fchmod
        // is not subject to the umask.
        if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0) {
            return errno;
        }
        return 0;
    }

private:
    Path m_path;
    int m_fd { -1 };
    int m_error { 0 };
    bool m_placed { false };
};

// write may write fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call (EINTR) is retried, and any other error returns its errno. A size of 0 returns
// 0 without writing.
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
    // This flush is best effort: a directory that cannot be opened is skipped, and the result of
    // fsync is ignored.
    FileDescriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

bool itemExists(const Path& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as an item here even though
    // fileExists reports it as missing.
    return ::lstat(path.c_str(), &info) == 0;
}

// Puts `from` at `to` unless something is already there; answers errno or 0.
int renameWithoutReplacing(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL and ENOSYS mean the no-replace flag is not supported. Any other error, such as
    // EEXIST, is the answer.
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

// The copy keeps the source's permission bits. It is put in place only where nothing exists, and
// until then readers see no partial file at `to`.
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
    // The mask 07777 keeps the permission bits together with setuid, setgid and sticky.
    if (int error = temporary.finish(info.st_mode & 07777)) {
        return systemFailure(error, "Cannot write", to, Code::FileWriteFailed);
    }
    if (int error = renameWithoutReplacing(temporary.path(), to)) {
        return systemFailure(error, "Cannot copy to", to, Code::FileWriteFailed);
    }
    // This is set only after a successful rename, so the destructor leaves the temporary name
    // alone.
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

// stat follows symbolic links, so a link is judged by what it points to. On failure, isDirectory
// is cleared as well.
bool FileManager::fileExists(const Path& path, bool& isDirectory) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

// The destination must not exist, not even as a dangling link. A single file is copied atomically.
// A directory goes through std::filesystem::copy, which copies it entry by entry, so a failure
// part way through can leave a partial tree.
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
    // EXDEV means the two paths are on different file systems. The item is copied and then the
    // original is removed, and an error from the removal is what the caller gets.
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
    // remove_all deletes a directory together with everything in it.
    std::filesystem::remove_all(path, error);
    if (error) {
        return systemFailure(error.value(), "Cannot remove", path, Code::FileWriteFailed);
    }
    return {};
}

Outcome<void> FileManager::createDirectory(const Path& path, bool withIntermediates, mode_t mode) const {
    // mkdir's mode is reduced by the umask, so chmod afterwards restores the requested bits.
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
    // The prefix grows one component at a time. For "/a/b", the steps are "/" (skipped), then
    // "/a", then "/a/b", and each existing directory is passed over.
    for (const auto& component : path) {
        partial /= component;
        // An empty component comes from a trailing slash. The root, "." and ".." are not created,
        // but they stay in the partial path.
        if (component.empty() || component == "/" || component == "." || component == "..") {
            continue;
        }
        bool isDirectory = false;
        // An existing item that is not a directory stops the walk, because nothing can be created
        // beneath it.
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
    // The names come back sorted by byte value, so the order does not depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

// The file is read until end of file in 64 KiB pieces rather than by its stated size, so files
// whose size is not known up front are read whole as well.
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
    // Temporaries left over from interrupted writes of this same path are removed before a new one
    // is made.
    TemporaryFile::removeStale(path);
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
    // rename replaces an existing file in a single step, so a reader sees either the old contents
    // or the new ones.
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
    // This is the size of the file that a symbolic link points to, because stat follows links.
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    attributes.isDirectory = S_ISDIR(info.st_mode);
    attributes.posixPermissions = info.st_mode & 07777;
    // The nanoseconds become a fraction of a second. For example, tv_sec 10 with tv_nsec 500000000
    // gives 10.5.
    attributes.modificationDate.secondsSince1970 =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return attributes;
}

}  // namespace platform
