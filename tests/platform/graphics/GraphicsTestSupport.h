/*
 * Header-only helpers, all inline so that every graphics test file can include them. They give a
 * temporary folder that removes itself, a raw file writer and a solid-colour image maker.
 * EXPECT_COLOR_NEAR pairs near() for the check with describe() for the failure message.
 */
#pragma once

// Helpers shared by the graphics tests: a temporary folder and pixel checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace graphics_test {

// A folder that exists for one test and is removed after it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        // A random_device number in the name makes clashes between runs unlikely;
        // create_directories throws if it cannot make the folder.
        m_path = std::filesystem::temp_directory_path() / ("lumaro-graphics-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so that two owners never remove the same folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Failures are not checked; a test sees them only when it reads the file back.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An image of one colour.
inline std::shared_ptr<platform::Image> solidImage(platform::Size size,
                                                   platform::Float scale,
                                                   const platform::Color& color) {
    auto context = platform::ImageContext::begin(size, false, scale);
    // Fills the whole point rect, so every pixel takes the colour at any scale.
    context->context().fillRect({ { 0, 0 }, size }, color);
    return context->image();
}

inline bool near(const platform::Color& a, const platform::Color& b, double tolerance) {
    // Each channel, alpha included, must be within the tolerance, and the bound is inclusive.
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

inline std::string describe(const platform::Color& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) +
           ", " + std::to_string(c.alpha) + ")";
}

// On failure the message stream evaluates actual and expected a second time, so arguments with
// side effects run twice.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                  \
    EXPECT_TRUE(graphics_test::near((actual), (expected), (tolerance))) \
        << "actual " << graphics_test::describe(actual) << " expected " << graphics_test::describe(expected)

}  // namespace graphics_test
