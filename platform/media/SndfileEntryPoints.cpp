// The sound-file library's functions that the platform calls, each loading the library on first use.
//
// The library links a codec library for each format it reads and writes (FLAC, Vorbis, Opus, Ogg, MP3
// in and out), which cost every start time and memory; only decoding a sound needs them. The definitions
// below are hidden, like the media libraries' entry points (platform/media/LibavEntryPoints.cpp): they bind
// the platform's own calls only, and a program that links the library itself keeps calling it directly
// (the platform then finds the copy already loaded). The library's exact name comes from the build's
// configuration.

// The C library's headers that the library's header includes, declared first with their usual visibility.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "platform/foundation/DelayedLibrary.h"
#include "platform/media/SoundFileLibrary.h"

platform::DelayedLibrary& platform::soundFileLibrary() {
    static DelayedLibrary library(LUMARO_SNDFILE_SONAME);
    return library;
}

#pragma GCC visibility push(hidden)
#include <sndfile.h>

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(platform::soundFileLibrary(), SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* sfinfo),
                        (path, mode, sfinfo))
LUMARO_DELAYED_FUNCTION(platform::soundFileLibrary(), const char*, sf_strerror, (SNDFILE* sndfile), (sndfile))
LUMARO_DELAYED_FUNCTION(platform::soundFileLibrary(), sf_count_t, sf_readf_float,
                        (SNDFILE* sndfile, float* ptr, sf_count_t frames), (sndfile, ptr, frames))
LUMARO_DELAYED_FUNCTION(platform::soundFileLibrary(), int, sf_close, (SNDFILE* sndfile), (sndfile))
// clang-format on

#pragma GCC visibility pop
