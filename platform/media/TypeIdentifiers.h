#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::typeIdentifier {

// The platform's type identifiers for media, as the picker's media types, asset resources and export
// file types name them.
inline constexpr std::string_view image = "platform.image";
inline constexpr std::string_view movie = "platform.movie";
inline constexpr std::string_view png = "platform.png";
inline constexpr std::string_view jpeg = "platform.jpeg";
inline constexpr std::string_view quickTimeMovie = "platform.quicktime-movie";
inline constexpr std::string_view mpeg4Movie = "platform.mpeg-4";

// The identifier of a file by its extension (any letter case); empty when it is not a media file
// the platform keeps.
std::string forExtension(const std::filesystem::path& path);
// Whether an identifier names a picture or a film.
bool isImage(std::string_view identifier);
bool isMovie(std::string_view identifier);

}  // namespace platform::typeIdentifier
