#pragma once

// Internal to the graphics code: the pango context that text is measured in, shared per thread.

#include <pango/pangocairo.h>

namespace platform::pango_support {

// A context on the cairo font map with device-independent metrics (no hinting of metrics, glyph
// positions not rounded), so that text measures the same at every pixel scale. One per thread, as
// pango's font maps are; never released before the thread ends.
PangoContext* measuringContext();

// The font options that both measuring and drawing use.
const cairo_font_options_t* fontOptions();

}  // namespace platform::pango_support
