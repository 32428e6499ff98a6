#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

// Cairo's surface type, declared here so that users of Image need not see cairo's headers.
typedef struct _cairo_surface cairo_surface_t;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)

namespace platform {

struct PixelRect;

// An immutable bitmap: premultiplied ARGB32 pixels with a size in points and a scale (pixels per
// point). Images are shared by pointer; a null pointer is "no image", the answer of every loader when
// a file is missing or its bytes cannot be decoded. Safe to use from any thread once made.
class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes PNG or JPEG bytes (told apart by their signature).
    static std::shared_ptr<Image> fromData(std::span<const std::uint8_t> bytes, Float scale = 1);
    // Reads and decodes a file. The scale comes from an "@2x"/"@3x" suffix of the file's stem
    // ("Card0@2x.png" is a 2x image), else 1.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // Copies the pixels of a cairo image surface (any image format) into a new image.
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, Float scale);
    // An image on the pixels of an ARGB32 image surface without copying them: it takes a reference.
    // Whoever draws into that surface later must first see that it is shared (a reference count above
    // one) and draw into a copy instead, so that the image never changes.
    static std::shared_ptr<Image> sharingSurface(cairo_surface_t* surface, Float scale);
    // Takes over the caller's reference to an ARGB32 cairo image surface without copying its pixels
    // (for pixels written straight into a new surface); the caller must not draw into it afterwards.
    static std::shared_ptr<Image> adoptingSurface(cairo_surface_t* surface, Float scale);

    // The image of `name` in the main bundle's resource folder, cached by name (see the overload).
    static std::shared_ptr<Image> named(std::string_view name);
    // The image of `name` in `folder`: the file of that whole name, or of that name with ".png" added
    // ("Card0" and "Card0.png" both find Card0.png; "GameType6.0" looks for "GameType6.0" and
    // "GameType6.0.png"), preferring an "@2x"/"@3x" variant that matches `screenScale` (0: the main
    // screen's scale), then higher scales, then lower. Found images are cached by folder, name and
    // scale; a miss is not cached, so a file added later is found.
    static std::shared_ptr<Image> named(std::string_view name,
                                        const std::filesystem::path& folder,
                                        Float screenScale = 0);
    // Forgets every cached named image.
    static void clearNamedCache();

    Size size() const { return { m_pixelWidth / m_scale, m_pixelHeight / m_scale }; }
    Float scale() const { return m_scale; }
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    // The colour of one pixel, with straight alpha; clear outside the image.
    Color pixelColor(int x, int y) const;

    // PNG bytes of the pixels (the scale is not recorded); none if encoding fails.
    std::optional<std::vector<std::uint8_t>> pngData() const;
    // JPEG bytes at a compression quality from 0 (smallest) to 1 (best); transparent pixels come out
    // black, as they lie on no background. None if encoding fails.
    std::optional<std::vector<std::uint8_t>> jpegData(Float quality) const;

    // The image redrawn at `size` points, keeping the scale; none for an empty size.
    std::shared_ptr<Image> scaledTo(Size size) const;

    // The pixels, for drawing. Owned by the image: do not draw into it.
    cairo_surface_t* cairoSurface() const { return m_surface; }
    // The pixels resampled to `width` x `height`, as a new cairo reference that the caller releases
    // (the image's own pixels at their own size). None for an empty size.
    cairo_surface_t* surfaceScaledTo(int width, int height) const;
    // The same, of which at least the part `wanted` (in the pixels of that size) is made: `held` is set
    // to the part the answer holds. The last size asked for is kept: first only the part asked for
    // where the image resamples in parts (scalesInParts), the whole picture once another part is
    // asked for at that size; so an image drawn at one size frame after frame is resampled once, and
    // one partly off the screen only where it shows. Every part has the pixels of the whole picture.
    cairo_surface_t* surfaceScaledTo(int width, int height, const PixelRect& wanted, PixelRect& held) const;
    // The first time an opaque image that scales in parts is drawn at `width` x `height`, writes it
    // resampled to that size straight into `target` (an ARGB32 image surface, with its top left corner
    // at (`left`, `top`) of the target's pixels), inside `clip` (rectangles of the target's pixels
    // that do not overlap), and answers true; nothing is kept, so that a picture drawn once (the first
    // frame, a snapshot) holds no copy. False otherwise, with nothing drawn: from the second time at a
    // size, the copy is kept (surfaceScaledTo). The pixels are the kept copy's.
    bool drawScaledOnce(cairo_surface_t* target,
                        int width,
                        int height,
                        int left,
                        int top,
                        const std::vector<PixelRect>& clip) const;
    // Whether the pixels resampled to `width` x `height` are made a part at a time: a size up, or down
    // by less than a quarter, where each resampled pixel blends the nearest source pixels (so that an
    // opaque image stays opaque).
    bool scalesInParts(int width, int height) const;
    // Whether every pixel is fully opaque (worked out once).
    bool isOpaque() const;
    // The name of the file the image was read from ("quit.png", "Card0@2x.png"); empty for an image
    // made from bytes or drawn. Scripts find the views that show a resource by it.
    const std::string& fileName() const { return m_fileName; }

private:
    friend class ImageContext;  // hands its finished bitmap over without a copy
    Image(cairo_surface_t* adoptedSurface, Float scale);

    cairo_surface_t* m_surface { nullptr };  // owned: one cairo reference, released by the destructor
    mutable std::mutex m_scaledMutex;
    mutable cairo_surface_t* m_scaled { nullptr };  // owned, like m_surface; the last resampled size
    mutable int m_scaledWidth { 0 };                // the size m_scaled was resampled to
    mutable int m_scaledHeight { 0 };
    mutable int m_scaledLeft { 0 };  // where m_scaled lies in the picture of that size
    mutable int m_scaledTop { 0 };
    mutable int m_drawnOnceWidth { 0 };  // the size last drawn by drawScaledOnce
    mutable int m_drawnOnceHeight { 0 };
    mutable std::once_flag m_opaqueOnce;
    mutable bool m_opaque { false };
    std::string m_fileName;
    int m_pixelWidth { 0 };
    int m_pixelHeight { 0 };
    Float m_scale { 1 };
};

}  // namespace platform
