#pragma once

#include <string>

namespace platform {

// An error of the media facilities (video files, export, the photo library): a code to branch on and
// a message for people that names the file and what went wrong.
struct MediaError {
    enum class Code {
        FileNotFound,     // no file at the path
        Unreadable,       // the file cannot be opened or is not a media file
        NoVideoTrack,     // a media file without pictures
        DecodeFailed,     // the pictures cannot be decoded (for example a truncated file)
        EncodeFailed,     // the encoder or the output file refused
        InvalidArgument,  // a request that cannot be met (no output URL, an unknown file type)
        Cancelled,        // the operation was cancelled
        NotAuthorized,    // the application may not use the photo library
    };

    Code code { Code::Unreadable };
    std::string message;

    static constexpr const char* domain = "PlatformMediaErrorDomain";
};

}  // namespace platform
