#pragma once

namespace platform::font_set_up {

// Starts reading the font configuration and its caches (fontconfig's set-up, shared by every thread)
// on a thread of its own, so that the launch loads its first screen meanwhile instead of waiting for it
// at the first text. Only the first call starts anything.
void startInBackground();

// Returns once the set-up has ended, starting it first if nothing has: every use of fontconfig or of
// pango's font map passes here first, as fontconfig's set-up must not run beside other uses of it.
void waitUntilReady();

}  // namespace platform::font_set_up
