#pragma once

namespace platform {

class DelayedLibrary;

// The sound-file library that decodes sounds, loaded on first use (SndfileEntryPoints.cpp).
DelayedLibrary& soundFileLibrary();

}  // namespace platform
