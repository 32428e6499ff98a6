#pragma once

#include <chrono>

namespace platform::launch_quiet {

// While an application launches, work that its first frame does not need and that would take the
// processors and the process's memory map from it (loading and setting up large libraries) waits:
// from the start of the launch until its main thread first rests (sleeps with nothing to do) or shows
// its first frame, and never longer than `longest` after the launch began, so that a main thread that
// never rests holds nothing back for long.

// The default bound of a launch's quiet.
constexpr std::chrono::milliseconds kLongestQuiet { 500 };

// The launch starts, on the thread that launches (the main thread).
void begin(std::chrono::milliseconds longest = kLongestQuiet);

// The launch is over. Cheap, from any thread, as often as wanted.
void end();

// Returns once no launch is under way (at once when none began, or when called on the launching thread,
// which would otherwise wait for itself).
void waitUntilOver();

}  // namespace platform::launch_quiet
