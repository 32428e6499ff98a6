// The high-score file as the game meets it in its documents folder: the screen's reader and the
// append at a win must both treat any bytes as a list of scores or as an unreadable file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/HighScoreFile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Log.h"

namespace {

std::filesystem::path& container() {
    static std::filesystem::path path;
    return path;
}

void removeContainer() {
    std::error_code ignored;
    std::filesystem::remove_all(container(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    container() = pattern;
    platform::AppContainer::setRoot(container());
    std::filesystem::create_directories(platform::AppContainer::documents());
    std::atexit(removeContainer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using lumaro::HighScoreFile;
    const platform::OutputCapture quiet;
    {
        std::ofstream file(HighScoreFile::path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    const auto before = HighScoreFile::read();
    const bool appended = HighScoreFile::append("2026-12-14 12:00:00", "12");
    const auto after = HighScoreFile::read();
    // A readable list gains the entry; an unreadable file stays unreadable.
    if (appended != (after && after->size() == (before ? before->size() : 0) + 1)) {
        std::abort();
    }
    return 0;
}
