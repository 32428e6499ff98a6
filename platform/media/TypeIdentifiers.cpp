/*
 * Maps file extensions to the media type identifiers, and sorts identifiers into pictures and
 * films by comparing them with the constants.
 */
#include "platform/media/TypeIdentifiers.h"

#include <algorithm>
#include <cctype>

namespace platform::typeIdentifier {

std::string forExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The extension is lowercased first so that ".PNG" and ".png" match; a path with no extension
    // falls through to the empty answer.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return std::string(png);
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return std::string(jpeg);
    }
    if (extension == ".mov") {
        return std::string(quickTimeMovie);
    }
    if (extension == ".mp4" || extension == ".m4v") {
        return std::string(mpeg4Movie);
    }
    return {};
}

bool isImage(std::string_view identifier) {
    // The generic image identifier counts as a picture, as well as the two specific ones.
    return identifier == image || identifier == png || identifier == jpeg;
}

bool isMovie(std::string_view identifier) {
    return identifier == movie || identifier == quickTimeMovie || identifier == mpeg4Movie;
}

}  // namespace platform::typeIdentifier
