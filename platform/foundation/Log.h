#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Two separate output sinks:
//  - the platform log (NSLog-like): one line with a time stamp and the process name, to standard error;
//  - plain standard output (printf/print-like): the caller's text exactly as given.
// Tests capture either sink with OutputCapture.
namespace log {

// Writes "<date time> <process>[<pid>:<tid>] <message>\n" to the platform log.
void line(std::string_view message);
// printf-style form of line().
[[gnu::format(printf, 1, 2)]] void linef(const char* format, ...);

// Writes `text` unchanged to standard output (the caller adds any line feed).
void out(std::string_view text);
// printf-style form of out().
[[gnu::format(printf, 1, 2)]] void outf(const char* format, ...);

}  // namespace log

// While it lives, collects what is written to the two sinks instead of (or as well as) writing it.
// Captures nest: the innermost one receives the text. Safe to write from any thread.
class OutputCapture {
public:
    explicit OutputCapture(bool passThrough = false);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written to standard output so far.
    std::string standardOutput() const;
    // The platform log's messages so far, without time stamps, each followed by a line feed.
    std::string logMessages() const;
    void clear();

    struct State;  // shared with the sinks in Log.cpp

private:
    std::unique_ptr<State> m_state;
};

}  // namespace platform
