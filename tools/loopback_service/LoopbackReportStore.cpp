#include "tools/loopback_service/LoopbackReportStore.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

namespace lumaro::testing {

namespace {

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!output) {
        throw std::filesystem::filesystem_error("cannot write", path,
                                                std::make_error_code(std::errc::io_error));
    }
}

std::string numbered(std::size_t sequence) {
    char text[16];
    std::snprintf(text, sizeof text, "%06zu", sequence);
    return text;
}

}  // namespace

LoopbackReportStore::LoopbackReportStore(std::filesystem::path folder) : m_folder(std::move(folder)) {
    std::filesystem::create_directories(m_folder / "requests");
    std::filesystem::create_directories(m_folder / "reports");
}

std::string LoopbackReportStore::safeFileName(const std::string& name, const std::string& fallback) {
    std::string base =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (char& c : base) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    if (base.empty() || base.find_first_not_of('.') == std::string::npos || base == "fields.json") {
        return fallback;
    }
    return base.substr(0, 120);
}

std::filesystem::path LoopbackReportStore::save(const LoopbackRequest& request, const LoopbackReply& reply) {
    std::lock_guard lock(m_mutex);
    const std::string number = numbered(request.sequence);
    const std::string method =
        request.field("method").value_or(request.method.empty() ? "malformed" : request.method);

    std::string raw = request.method + " " + request.target + " " + request.version + "\r\n";
    for (const auto& [name, value] : request.headers) {
        raw += name + ": " + value + "\r\n";
    }
    raw += "\r\n" + request.body;
    const auto requestFile =
        m_folder / "requests" / (number + "-" + safeFileName(method, "request") + ".http");
    writeFile(requestFile, raw);

    if (method != "addIssue" || !request.parts || reply.status != 200) {
        return requestFile;
    }
    const auto reportFolder = m_folder / "reports" / number;
    std::filesystem::create_directories(reportFolder);
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& part : *request.parts) {
        if (part.filename) {
            writeFile(reportFolder / safeFileName(*part.filename, safeFileName(part.name, "file") + ".bin"),
                      part.content);
            fields[part.name] =
                "(file " + *part.filename + ", " + std::to_string(part.content.size()) + " bytes)";
        } else {
            fields[part.name] = part.content;
        }
    }
    writeFile(reportFolder / "fields.json",
              fields.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    return reportFolder;
}

}  // namespace lumaro::testing
