/*
 * Implements the two output sinks and the capture stack that can intercept them. Each write first
 * goes to deliverToCapture, which, under a global mutex, appends the text to the innermost live
 * OutputCapture and says whether the real stream should also get it. OutputCapture pushes its
 * State when constructed and erases it when destroyed. Log lines gain a time stamp, process name,
 * pid and thread id only on their way to standard error, while captures keep the bare message.
 */
#include "platform/foundation/Log.h"

#include <unistd.h>

#include <sys/syscall.h>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace platform {

// Owned by one OutputCapture and also pointed to from the capture stack. Its own mutex guards the
// texts, since writes may arrive from any thread while the owner reads.
struct OutputCapture::State {
    mutable std::mutex mutex;
    std::string out;
    std::string log;
    bool passThrough { false };
};

namespace {

std::mutex& captureMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<OutputCapture::State*>& captureStack() {
    static std::vector<OutputCapture::State*> stack;
    return stack;
}

std::string processName() {
    char buffer[256] = {};
    // readlink writes no terminator, so exactly n bytes are taken. On failure the name is
    // "process", and only the part after the last '/' is kept.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("process");
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // This first pass only measures, and it works on a copy because a va_list can be consumed
    // once. A size of 0 or less covers both an empty result and a formatting error.
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(size), '\0');
    // size + 1 leaves room for the terminator that vsnprintf writes.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// Hands the text to the innermost capture; answers whether it should also reach the real sink.
bool deliverToCapture(std::string_view text, bool toLog) {
    // The global lock keeps the stack from changing while its innermost state is used, and the
    // state's own lock guards its texts against concurrent readers.
    std::lock_guard lock(captureMutex());
    auto& stack = captureStack();
    if (stack.empty()) {
        return true;
    }
    auto* state = stack.back();
    std::lock_guard stateLock(state->mutex);
    (toLog ? state->log : state->out).append(text);
    return state->passThrough;
}

}  // namespace

namespace log {

void line(std::string_view message) {
    std::string withFeed(message);
    withFeed.push_back('\n');
    if (!deliverToCapture(withFeed, true)) {
        return;
    }
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The name is looked up once per process. tv_nsec / 1000000 gives milliseconds, so 123456789
    // ns prints as ".123".
    static const std::string name = processName();
    std::fprintf(stderr, "%s.%03ld %s[%d:%ld] %s", stamp, now.tv_nsec / 1000000, name.c_str(), getpid(),
                 static_cast<long>(syscall(SYS_gettid)), withFeed.c_str());
    std::fflush(stderr);
}

void linef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    line(text);
}

void out(std::string_view text) {
    if (!deliverToCapture(text, false)) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void outf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    out(text);
}

}  // namespace log

OutputCapture::OutputCapture(bool passThrough) : m_state(std::make_unique<State>()) {
    m_state->passThrough = passThrough;
    std::lock_guard lock(captureMutex());
    captureStack().push_back(m_state.get());
}

OutputCapture::~OutputCapture() {
    {
        std::lock_guard lock(captureMutex());
        auto& stack = captureStack();
        // Erasing by pointer, rather than popping, lets captures end in any order.
        std::erase(stack, m_state.get());
    }
}

std::string OutputCapture::standardOutput() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->out;
}

std::string OutputCapture::logMessages() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->log;
}

void OutputCapture::clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->out.clear();
    m_state->log.clear();
}

}  // namespace platform
