#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The general pasteboard: text that the user copied. It goes to the desktop's clipboard when the
// host window is open, and is kept here as well, so that it reads back the same headless.
// setString() on the main thread (the desktop's clipboard belongs to the window's thread); string()
// from any thread.
class Pasteboard {
public:
    static Pasteboard& general();

    // Answers whether the text reached the desktop's clipboard (false headless; the text is kept
    // all the same).
    bool setString(const std::string& text);
    std::optional<std::string> string() const;

    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

private:
    Pasteboard() = default;

    mutable std::mutex m_mutex;
    std::optional<std::string> m_string;
};

}  // namespace platform
