/*
 * Makes a uniquely named folder with mkdtemp, throwing when it cannot, and removes it with
 * everything inside at destruction, ignoring any error.
 */
#include "tests/support/TempDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lumaro::testing {

TempDirectory::TempDirectory() {
    // mkdtemp replaces the six X's in place, so the buffer becomes the new folder's path.
    std::string pattern = "/tmp/lumaro-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a temporary folder");
    }
    m_path = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace lumaro::testing
