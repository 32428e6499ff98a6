/*
 * Builds the cairo font options once per process, shared by measuring and drawing, and a pango
 * context once per thread on that thread's cairo font map. The context uses those options, a
 * resolution of 72 and unrounded glyph positions. It waits for font set-up before it is first
 * created, and is unreferenced when its thread ends.
 */
#include "platform/graphics/PangoSupport.h"

#include <memory>

#include "platform/graphics/FontSetUp.h"

namespace platform::pango_support {

const cairo_font_options_t* fontOptions() {
    static const cairo_font_options_t* const options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;  // kept for the life of the process
    }();
    return options;
}

PangoContext* measuringContext() {
    struct Holder {
        PangoContext* context { nullptr };
        ~Holder() {
            if (context) {
                g_object_unref(context);
            }
        }
    };
    thread_local Holder holder;
    if (!holder.context) {
        font_set_up::waitUntilReady();
        PangoFontMap* map = pango_cairo_font_map_get_default();  // per thread, owned by pango
        holder.context = pango_font_map_create_context(map);
        pango_cairo_context_set_font_options(holder.context, fontOptions());
        // At 72 a point of a font description is one cairo unit, so sizes come back unscaled.
        pango_cairo_context_set_resolution(holder.context, 72);
        pango_context_set_round_glyph_positions(holder.context, FALSE);
    }
    return holder.context;
}

}  // namespace platform::pango_support
