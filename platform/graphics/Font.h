#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"

// Pango's description type, declared here so that users of Font need not see pango's headers.
// NOLINTNEXTLINE(modernize-use-using,bugprone-reserved-identifier)
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

enum class FontWeight { regular, medium, semibold, bold };

// A font: a family, a size in points and a weight. Fonts are plain values; text drawn with one falls
// back through fontconfig for characters the family lacks (emoji come from the colour emoji font).
class Font {
public:
    // The system's interface font (a good installed sans: Noto Sans, else DejaVu Sans, else "Sans").
    static Font systemFont(Float size, FontWeight weight = FontWeight::regular);
    static Font boldSystemFont(Float size);
    // An installed font by family name, full name or PostScript-style name ("DejaVuSans-Bold");
    // none when fontconfig knows no such font.
    static std::optional<Font> named(std::string_view name, Float size);
    // As named(), falling back to the system font of the same size (and the weight that a
    // "-Bold"/"-Medium"/"-Semibold" suffix of the name asks for) when the font is not installed.
    static Font namedOrSystem(std::string_view name, Float size);

    // The family that systemFont() uses on this machine.
    static const std::string& systemFamily();

    const std::string& familyName() const { return m_family; }
    Float pointSize() const { return m_size; }
    FontWeight weight() const { return m_weight; }
    bool isItalic() const { return m_italic; }
    Font withSize(Float size) const;
    Font withWeight(FontWeight weight) const;

    // Vertical metrics in points, from the font itself.
    Float ascender() const;
    Float descender() const;  // positive: the depth below the baseline
    Float lineHeight() const;

    struct PangoDescriptionDeleter {
        void operator()(PangoFontDescription* description) const;
    };
    using PangoDescription = std::unique_ptr<PangoFontDescription, PangoDescriptionDeleter>;
    // A new pango description of this font; its size is absolute, so one unit of the layout is one
    // point of the drawing context.
    PangoDescription pangoDescription() const;

    bool operator==(const Font&) const = default;

private:
    Font(std::string family, Float size, FontWeight weight, bool italic = false)
        : m_family(std::move(family)), m_size(size), m_weight(weight), m_italic(italic) {}

    std::string m_family;
    Float m_size { 17 };
    FontWeight m_weight { FontWeight::regular };
    bool m_italic { false };
};

}  // namespace platform
