// The windowing and sound library's functions that the platform calls, each loading the library on first
// use.
//
// A headless launch opens no window and no sound device, so it never calls the library; loading it (and
// the sound servers', display servers' and input libraries it pulls in) at start would cost that launch
// time and memory for nothing. A launch with a window loads it when the host starts its video. The
// definitions below are hidden, like the media libraries' entry points (platform/media/LibavEntryPoints.cpp):
// they bind the platform's own calls only.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
// The headers mark their functions as exported unless told otherwise; here they are hidden.
#define DECLSPEC __attribute__((visibility("hidden")))
#include <SDL.h>

namespace {

// The library by the exact name that the build's configuration read from it.
platform::DelayedLibrary& sdl() {
    static platform::DelayedLibrary library(LUMARO_SDL2_SONAME);
    return library;
}

}  // namespace

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(sdl(), SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                        (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                        (pixels, width, height, depth, pitch, format))
LUMARO_DELAYED_FUNCTION(sdl(), SDL_Window*, SDL_CreateWindow,
                        (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_DestroyWindow, (SDL_Window* window), (window))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_FillRect, (SDL_Surface* dst, const SDL_Rect* rect, Uint32 color),
                        (dst, rect, color))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_FillRects,
                        (SDL_Surface* dst, const SDL_Rect* rects, int count, Uint32 color), (dst, rects, count, color))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_FreeSurface, (SDL_Surface* surface), (surface))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                        (displayIndex, rect))
LUMARO_DELAYED_FUNCTION(sdl(), const char*, SDL_GetError, (void), ())
LUMARO_DELAYED_FUNCTION(sdl(), Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
LUMARO_DELAYED_FUNCTION(sdl(), SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_InitSubSystem, (Uint32 flags), (flags))
LUMARO_DELAYED_FUNCTION(sdl(), Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
                        (format, r, g, b))
LUMARO_DELAYED_FUNCTION(sdl(), SDL_AudioDeviceID, SDL_OpenAudioDevice,
                        (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                         int allowed_changes),
                        (device, iscapture, desired, obtained, allowed_changes))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_PollEvent, (SDL_Event* event), (event))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_PushEvent, (SDL_Event* event), (event))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_QuitSubSystem, (Uint32 flags), (flags))
LUMARO_DELAYED_FUNCTION(sdl(), Uint32, SDL_RegisterEvents, (int numevents), (numevents))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_SetClipboardText, (const char* text), (text))
LUMARO_DELAYED_FUNCTION(sdl(), SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_SetWindowTitle, (SDL_Window* window, const char* title), (window, title))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_SoftStretchLinear,
                        (SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, const SDL_Rect* dstrect),
                        (src, srcrect, dst, dstrect))
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_StartTextInput, (void), ())
LUMARO_DELAYED_FUNCTION(sdl(), void, SDL_StopTextInput, (void), ())
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_UpdateWindowSurface, (SDL_Window* window), (window))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_UpperBlitScaled,
                        (SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
                        (src, srcrect, dst, dstrect))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_WaitEvent, (SDL_Event* event), (event))
LUMARO_DELAYED_FUNCTION(sdl(), int, SDL_WaitEventTimeout, (SDL_Event* event, int timeout), (event, timeout))
LUMARO_DELAYED_FUNCTION(sdl(), Uint32, SDL_WasInit, (Uint32 flags), (flags))
// clang-format on

#pragma GCC visibility pop
