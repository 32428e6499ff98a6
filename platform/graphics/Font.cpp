/*
 * Resolves fonts by name through fontconfig, chooses the interface family, and derives vertical
 * metrics and pango descriptions from a font's family, size, weight and italic flag. Every
 * fontconfig lookup first waits for the shared set-up to finish. A name is tried as a family, then
 * a PostScript name, then a full name, and the first installed match supplies the family and, for
 * the two face names, its weight and slant. Metrics are measured through pango's measuring context
 * and cached per thread.
 */
#include "platform/graphics/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <strings.h>
#include <array>
#include <map>
#include <mutex>

#include "platform/graphics/FontSetUp.h"
#include "platform/graphics/PangoSupport.h"

namespace platform {

namespace {

struct FontMatch {
    std::string family;
    FontWeight weight { FontWeight::regular };
    bool italic { false };
};

// Rounds fontconfig's numeric weight down to the nearest listed weight; anything lighter than
// medium, including light and thin faces, counts as regular.
FontWeight weightFromFontconfig(int weight) {
    if (weight >= FC_WEIGHT_BOLD) {
        return FontWeight::bold;
    }
    if (weight >= FC_WEIGHT_SEMIBOLD) {
        return FontWeight::semibold;
    }
    if (weight >= FC_WEIGHT_MEDIUM) {
        return FontWeight::medium;
    }
    return FontWeight::regular;
}

// The first installed font whose `property` (family, full name or PostScript name) is `name`.
std::optional<FontMatch> findInstalled(const char* property, const std::string& name) {
    // Fontconfig must not be queried while its set-up runs, so this blocks until that has ended.
    font_set_up::waitUntilReady();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    // A null configuration asks fontconfig's current one; only family, weight and slant are
    // fetched for the matches.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<FontMatch> found;
    if (fonts && fonts->nfont > 0) {
        FcPattern* font = fonts->fonts[0];
        FcChar8* family = nullptr;
        // A font may list several family names; prefer the asked one when it is among them.
        for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            if (!found || strcasecmp(reinterpret_cast<const char*>(family), name.c_str()) == 0) {
                found = FontMatch { reinterpret_cast<const char*>(family) };
            }
        }
        // A family name stands for all its faces, so weight and slant stay regular; a full or
        // PostScript name picks one face, whose weight and slant are kept.
        if (found && property != std::string_view(FC_FAMILY)) {
            int weight = FC_WEIGHT_REGULAR;
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            found->weight = weightFromFontconfig(weight);
            found->italic = slant != FC_SLANT_ROMAN;
        }
    }
    if (fonts) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::optional<FontMatch> findFont(const std::string& name) {
    // Family comes first, so a plain family name resolves to the family at regular weight rather
    // than to one face of it.
    for (const char* property : { FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME }) {
        if (auto match = findInstalled(property, name)) {
            return match;
        }
    }
    return std::nullopt;
}

// The weight that a name's style suffix asks for ("Helvetica-Bold", "Avenir Next Medium").
FontWeight weightFromName(std::string_view name) {
    auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               strncasecmp(name.data() + name.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
    };
    // Checked in this order because "semibold" and "demibold" also end in "bold": "Helvetica-Bold"
    // gives bold, "Avenir DemiBold" semibold.
    if (endsWith("bold") && !endsWith("semibold") && !endsWith("demibold")) {
        return FontWeight::bold;
    }
    if (endsWith("semibold") || endsWith("demibold")) {
        return FontWeight::semibold;
    }
    if (endsWith("medium")) {
        return FontWeight::medium;
    }
    return FontWeight::regular;
}

PangoWeight pangoWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return PANGO_WEIGHT_NORMAL;
        case FontWeight::medium:
            return PANGO_WEIGHT_MEDIUM;
        case FontWeight::semibold:
            return PANGO_WEIGHT_SEMIBOLD;
        case FontWeight::bold:
            return PANGO_WEIGHT_BOLD;
    }
    return PANGO_WEIGHT_NORMAL;
}

struct Metrics {
    Float ascender { 0 };
    Float descender { 0 };
    Float lineHeight { 0 };
};

Metrics metricsOf(const Font& font) {
    // Metrics are asked often (every label measures) and fonts are few: keep them per thread, as the
    // measuring context is.
    using Key = std::tuple<std::string, Float, FontWeight, bool>;
    // Entries are never removed; the key holds every field that pangoDescription() reads, so fonts
    // equal in those share one entry.
    thread_local std::map<Key, Metrics> cache;
    Key key { font.familyName(), font.pointSize(), font.weight(), font.isItalic() };
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    auto description = font.pangoDescription();
    PangoFontMetrics* metrics =
        pango_context_get_metrics(pango_support::measuringContext(), description.get(), nullptr);
    Metrics result;
    result.ascender = pango_font_metrics_get_ascent(metrics) / static_cast<Float>(PANGO_SCALE);
    result.descender = pango_font_metrics_get_descent(metrics) / static_cast<Float>(PANGO_SCALE);
    int height = pango_font_metrics_get_height(metrics);
    // When pango reports no line height (zero), the line is taken as ascent plus descent.
    result.lineHeight =
        height > 0 ? height / static_cast<Float>(PANGO_SCALE) : result.ascender + result.descender;
    pango_font_metrics_unref(metrics);
    cache.emplace(key, result);
    return result;
}

}  // namespace

const std::string& Font::systemFamily() {
    // Chosen once per process on first use; the static's initialisation runs once even when
    // several threads call at the same time.
    static const std::string family = [] {
        for (const char* candidate : { "Noto Sans", "DejaVu Sans", "Liberation Sans" }) {
            if (findInstalled(FC_FAMILY, candidate)) {
                return std::string(candidate);
            }
        }
        return std::string("Sans");  // fontconfig's generic sans alias
    }();
    return family;
}

Font Font::systemFont(Float size, FontWeight weight) {
    return Font(systemFamily(), size, weight);
}

Font Font::boldSystemFont(Float size) {
    return systemFont(size, FontWeight::bold);
}

std::optional<Font> Font::named(std::string_view name, Float size) {
    if (name.empty()) {
        return std::nullopt;
    }
    auto match = findFont(std::string(name));
    if (!match) {
        return std::nullopt;
    }
    return Font(match->family, size, match->weight, match->italic);
}

Font Font::namedOrSystem(std::string_view name, Float size) {
    if (auto font = named(name, size)) {
        return *font;
    }
    // The fallback keeps the weight that the name's suffix asks for but not italic.
    return systemFont(size, weightFromName(name));
}

Font Font::withSize(Float size) const {
    Font copy = *this;
    copy.m_size = size;
    return copy;
}

Font Font::withWeight(FontWeight weight) const {
    Font copy = *this;
    copy.m_weight = weight;
    return copy;
}

Float Font::ascender() const {
    return metricsOf(*this).ascender;
}

Float Font::descender() const {
    return metricsOf(*this).descender;
}

Float Font::lineHeight() const {
    return metricsOf(*this).lineHeight;
}

void Font::PangoDescriptionDeleter::operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
}

Font::PangoDescription Font::pangoDescription() const {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, m_family.c_str());
    pango_font_description_set_weight(description, pangoWeight(m_weight));
    pango_font_description_set_style(description, m_italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango sizes are in units of 1/PANGO_SCALE, so a 17-point font is set as 17 * PANGO_SCALE; as
    // an absolute size it is in device units and not converted by a resolution.
    pango_font_description_set_absolute_size(description, m_size * PANGO_SCALE);
    return PangoDescription(description);
}

}  // namespace platform
