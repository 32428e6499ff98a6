#pragma once

#include <memory>
#include <string_view>

namespace platform {
class Bundle;
class Image;
}  // namespace platform

namespace quorvel {

// The framework's resource bundle "QuorvelSwift.bundle", beside the library, and the button images
// in it, read by file path as "<name>.png". A missing bundle or file gives no image, silently.
class QuorvelResourceBundle {
public:
    // The bundle, opened afresh; none when it is missing.
    static std::shared_ptr<platform::Bundle> open();
    // The image "<name>.png" of `bundle`; none without a bundle or a readable file.
    static std::shared_ptr<platform::Image> image(const std::shared_ptr<platform::Bundle>& bundle,
                                                  std::string_view name);

    QuorvelResourceBundle() = delete;
};

}  // namespace quorvel
