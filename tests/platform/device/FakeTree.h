#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace lumaro::testing {

// A temporary folder for fake /proc and /sys trees, removed with the object.
class FakeTree {
public:
    FakeTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "device-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_root = pattern;
        }
    }
    ~FakeTree() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;

    const std::filesystem::path& root() const { return m_root; }

    // Writes `text` to `relative` under the root, making its folders.
    void write(const std::filesystem::path& relative, const std::string& text) const {
        auto file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    void makeFolder(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(m_root / relative);
    }

private:
    std::filesystem::path m_root;
};

}  // namespace lumaro::testing
