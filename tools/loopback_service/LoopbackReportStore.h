#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "tools/loopback_service/LoopbackReply.h"
#include "tools/loopback_service/LoopbackRequest.h"

namespace lumaro::testing {

// Keeps what the loopback service receives, so that a person can look at it:
//   <folder>/requests/<n>-<method>.http   every request as received (head and body)
//   <folder>/reports/<n>/fields.json      each addIssue report's text fields
//   <folder>/reports/<n>/<filename>       and its file part (image or video) under its own name
// The store is private to the user (files 0600, folders 0700; a folder given that exists already keeps
// its mode, what the store makes inside it does not), and the value of the "API-KEY" header is left out
// of the requests it keeps. File names from the request are reduced to a plain name of safe characters, so no
// request can write outside the folder. Safe from any thread.
class LoopbackReportStore {
public:
    explicit LoopbackReportStore(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

    // Saves the request (and the report it carries); answers the report's folder, or the request's
    // file when it carries no report. Throws std::filesystem::filesystem_error when it cannot write.
    std::filesystem::path save(const LoopbackRequest& request, const LoopbackReply& reply);

    // The plain file name kept for a name a request gave ("../x/y.jpg" gives "y.jpg").
    static std::string safeFileName(const std::string& name, const std::string& fallback);

private:
    const std::filesystem::path m_folder;
    std::mutex m_mutex;
};

}  // namespace lumaro::testing
