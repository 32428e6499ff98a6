/*
 * Keeps each request the service received as a numbered .http file under requests/. A successful
 * addIssue report also gets a numbered folder under reports/, with one file per file part and a
 * fields.json for the text fields. The constructor makes both subfolders. save() does all of its
 * writing under one mutex and builds file names from request text only through safeFileName.
 */
#include "tools/loopback_service/LoopbackReportStore.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tools/loopback_service/LoopbackHttpText.h"

namespace lumaro::testing {

namespace {

// The header that carries the client's key, whose value is never stored.
constexpr std::string_view kApiKeyHeader = "api-key";  // as lowercased
// Written in place of the key's value.
constexpr const char* kHiddenValue = "(not kept)";

// What the store writes is the user's alone: files 0600, folders 0700.
constexpr mode_t kFileMode = 0600;
constexpr auto kFolderPermissions = std::filesystem::perms::owner_all;

// O_NOFOLLOW refuses to write through a symbolic link at the file's own place. The fchmod is
// needed because O_CREAT's mode only applies to a new file, and is cut by the umask. A failed
// open, a write of 0 bytes or a failed close all end in the exception; EINTR retries.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    bool written = fd >= 0 && ::fchmod(fd, kFileMode) == 0;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        done += written ? static_cast<std::size_t>(count) : 0;
    }
    if (fd >= 0 && ::close(fd) != 0) {
        written = false;
    }
    if (!written) {
        throw std::filesystem::filesystem_error("cannot write", path,
                                                std::make_error_code(std::errc::io_error));
    }
}

void makePrivateFolder(const std::filesystem::path& path) {
    // Only the last folder of the path gets 0700; replace drops any bits the umask left.
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, kFolderPermissions, std::filesystem::perm_options::replace);
}

std::string numbered(std::size_t sequence) {
    char text[16];
    // Example: 42 gives "000042", so files list in request order.
    std::snprintf(text, sizeof text, "%06zu", sequence);
    return text;
}

}  // namespace

LoopbackReportStore::LoopbackReportStore(std::filesystem::path folder) : m_folder(std::move(folder)) {
    // A folder that already exists keeps its mode.
    if (!std::filesystem::exists(m_folder)) {
        makePrivateFolder(m_folder);
    }
    makePrivateFolder(m_folder / "requests");
    makePrivateFolder(m_folder / "reports");
}

std::string LoopbackReportStore::safeFileName(const std::string& name, const std::string& fallback) {
    // Example: "a b\\c?.png" keeps "c?.png", the part after the last backslash, which then becomes
    // "c_.png".
    std::string base =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (char& c : base) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    // Names made only of dots would name a folder, and "fields.json" would overwrite the report's
    // own field file, so these take the fallback. Kept names are cut to 120 characters.
    if (base.empty() || base.find_first_not_of('.') == std::string::npos || base == "fields.json") {
        return fallback;
    }
    return base.substr(0, 120);
}

std::filesystem::path LoopbackReportStore::save(const LoopbackRequest& request, const LoopbackReply& reply) {
    std::lock_guard lock(m_mutex);
    const std::string number = numbered(request.sequence);
    // Named after the "method" form field, else the request line's method, else "malformed" when
    // the request line gave none.
    const std::string method =
        request.field("method").value_or(request.method.empty() ? "malformed" : request.method);

    std::string raw = request.method + " " + request.target + " " + request.version + "\r\n";
    for (const auto& [name, value] : request.headers) {
        raw += name + ": " + (http_text::lowercased(name) == kApiKeyHeader ? kHiddenValue : value) + "\r\n";
    }
    raw += "\r\n" + request.body;
    auto requestFile =
        m_folder / "requests" / (number + "-" + safeFileName(method, "request") + ".http");
    writeFile(requestFile, raw);

    // Only an addIssue request whose body parsed and whose reply had status 200 gets a report
    // folder; the status is all this reads from the reply.
    if (method != "addIssue" || !request.parts || reply.status != 200) {
        return requestFile;
    }
    auto reportFolder = m_folder / "reports" / number;
    makePrivateFolder(reportFolder);
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& part : *request.parts) {
        if (part.filename) {
            // A file name that cannot be kept falls back to the field's name, e.g. field "shot"
            // gives "shot.bin".
            writeFile(reportFolder / safeFileName(*part.filename, safeFileName(part.name, "file") + ".bin"),
                      part.content);
            fields[part.name] =
                "(file " + *part.filename + ", " + std::to_string(part.content.size()) + " bytes)";
        } else {
            // Text fields keep their bytes; the dump below replaces invalid UTF-8 instead of
            // throwing.
            fields[part.name] = part.content;
        }
    }
    writeFile(reportFolder / "fields.json",
              fields.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    return reportFolder;
}

}  // namespace lumaro::testing
