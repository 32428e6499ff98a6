/*
 * Wraps a cairo image surface together with its point scale and builds one from encoded bytes (PNG
 * or JPEG, told apart by their leading bytes), from a file, or from a surface that is copied,
 * shared or adopted. Named resources are found by trying scale-suffixed file names in preference
 * order, and the results are kept in a process-wide cache under a mutex, keyed by folder, name and
 * rounded screen scale. Drawing code asks surfaceScaledTo for a resampled copy; the image keeps
 * one such copy, or one part of it, under m_scaledMutex. drawScaledOnce lets a large opaque image
 * be resampled straight into the target the first time a size is seen, so only later draws at that
 * size build and keep a copy.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageResampling.h"
#include "platform/graphics/ImageSurface.h"
#include "platform/graphics/PngSignature.h"

namespace platform {

namespace {

// Image files are small; this only keeps a damaged or hostile file from exhausting memory.
constexpr std::uintmax_t maximumFileSize = std::uintmax_t { 256 } * 1024 * 1024;

// 2 for "name@2x" or "name@2x.png", 3 for "@3x", else 1.
Float scaleFromFileName(const std::string& name) {
    for (auto at = name.rfind('@'); at != std::string::npos;
         at = at == 0 ? std::string::npos : name.rfind('@', at - 1)) {
        // at + 2 < size keeps name[at + 2] in range, and name[at + 3] is only read once the size
        // test has failed, so it is in range too.
        if (at + 2 < name.size() && name[at + 1] >= '1' && name[at + 1] <= '9' && name[at + 2] == 'x' &&
            (at + 3 == name.size() || name[at + 3] == '.')) {
            return name[at + 1] - '0';
        }
    }
    return 1;
}

// The scale variants to try, best first: the screen's, then finer ones, then coarser ones.
std::vector<int> scalePreference(Float screenScale) {
    // lround and then clamp: 2.6 becomes 3, and 0.4 becomes 0 and is clamped to 1. A screen scale
    // of 2 gives the order {2, 3, 1}.
    int screen = std::clamp(static_cast<int>(std::lround(screenScale)), 1, 3);
    std::vector<int> order { screen };
    for (int s = screen + 1; s <= 3; ++s) {
        order.push_back(s);
    }
    for (int s = screen - 1; s >= 1; --s) {
        order.push_back(s);
    }
    return order;
}

bool hasImageExtension(const std::string& name, std::string& base, std::string& extension) {
    auto dot = name.rfind('.');
    // A leading dot (".png" on its own) has no base name and counts as having no extension.
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    std::string ext = name.substr(dot);
    std::string lower = ext;
    // The unsigned char parameter keeps tolower away from negative char values. Only the
    // comparison uses the lowered text; the extension keeps its own case in the names tried.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower != ".png" && lower != ".jpg" && lower != ".jpeg") {
        return false;
    }
    base = name.substr(0, dot);
    extension = ext;
    return true;
}

// File names to try for `name`, best first, each with the scale it stands for.
std::vector<std::pair<std::string, int>> candidateFiles(const std::string& name, Float screenScale) {
    std::vector<std::pair<std::string, int>> files;
    std::string base;
    std::string extension;
    bool withExtension = hasImageExtension(name, base, extension);
    for (int s : scalePreference(screenScale)) {
        std::string suffix = s > 1 ? "@" + std::to_string(s) + "x" : "";
        if (withExtension) {
            files.emplace_back((base + suffix).append(extension), s);
        } else if (s > 1) {
            files.emplace_back((name + suffix).append(".png"), s);
        } else {
            // A name such as "GameType6.0" may be the whole file name.
            files.emplace_back(name, 1);
            files.emplace_back(name + ".png", 1);
        }
    }
    return files;
}

// Returns nullopt for a path that is not a regular file, a size that cannot be read, a file over
// maximumFileSize, or a short read. An empty file yields an empty vector, which fromData then
// rejects.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, error);
    if (error || size > maximumFileSize) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    return bytes;
}

// The key is (folder, name as asked, rounded screen scale). The same name in two folders, or at
// two scales, is cached separately.
struct NamedCache {
    std::mutex mutex;
    std::map<std::tuple<std::string, std::string, int>, std::shared_ptr<Image>> images;
};

NamedCache& namedCache() {
    static NamedCache cache;  // process-wide, like the platform's named-image cache
    return cache;
}

}  // namespace

// Takes over the caller's one reference to the surface. A scale of zero or below becomes 1. The
// flush makes the pixel data current before anything reads it directly.
Image::Image(cairo_surface_t* adoptedSurface, Float scale)
    : m_surface(adoptedSurface),
      m_pixelWidth(cairo_image_surface_get_width(adoptedSurface)),
      m_pixelHeight(cairo_image_surface_get_height(adoptedSurface)),
      m_scale(scale > 0 ? scale : 1) {
    cairo_surface_flush(m_surface);
}

Image::~Image() {
    cairo_surface_destroy(m_scaled);
    cairo_surface_destroy(m_surface);
}

bool Image::isOpaque() const {
    // call_once runs the scan a single time, even when several threads ask at once. RGB24 counts
    // as opaque without a scan. Any format other than ARGB32, or a surface without data, counts as
    // not opaque. Otherwise every pixel's top byte, which holds alpha in cairo's native-endian
    // ARGB32, must be 0xFF.
    std::call_once(m_opaqueOnce, [this] {
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        if (cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24) {
            m_opaque = true;
            return;
        }
        m_opaque = data != nullptr && cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_ARGB32;
        for (int y = 0; y < m_pixelHeight && m_opaque; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < m_pixelWidth; ++x) {
                if ((row[x] >> 24) != 0xFF) {
                    m_opaque = false;
                    break;
                }
            }
        }
    });
    return m_opaque;
}

// Asks for the whole scaled image and throws away the rectangle actually held.
cairo_surface_t* Image::surfaceScaledTo(int width, int height) const {
    PixelRect held;
    return surfaceScaledTo(width, height, PixelRect { 0, 0, width, height }, held);
}

bool Image::scalesInParts(int width, int height) const {
    return image_resampling::resamplesInParts(m_surface, width, height);
}

bool Image::drawScaledOnce(cairo_surface_t* target,
                           int width,
                           int height,
                           int left,
                           int top,
                           const std::vector<PixelRect>& clip) const {
    // Returns true only when it has resampled straight into `target`. On false, the caller draws
    // by another route: the image is small enough to resample whole, it has some transparency, or
    // this size was already seen.
    if (!image_resampling::resamplesInParts(m_surface, width, height) || !isOpaque()) {
        return false;
    }
    {
        std::lock_guard lock(m_scaledMutex);
        const bool kept = m_scaled && m_scaledWidth == width && m_scaledHeight == height;
        // The size is recorded before drawing, so the second request at the same size returns
        // false here, and the caller then builds a kept copy with surfaceScaledTo.
        if (kept || (m_drawnOnceWidth == width && m_drawnOnceHeight == height)) {
            return false;
        }
        m_drawnOnceWidth = width;
        m_drawnOnceHeight = height;
    }
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    for (const PixelRect& r : clip) {
        // Each clip rectangle is cut down to where the image is placed (left, top, width, height)
        // and to the target's bounds. An empty result is skipped.
        const int x0 = std::max({ r.x, left, 0 });
        const int y0 = std::max({ r.y, top, 0 });
        const int x1 = std::min({ r.x + r.width, left + width, targetWidth });
        const int y1 = std::min({ r.y + r.height, top + height, targetHeight });
        if (x1 > x0 && y1 > y0 &&
            !image_resampling::resampleInto(m_surface, width, height, target, left, top,
                                            { x0, y0, x1 - x0, y1 - y0 })) {
            return false;  // drawn again from a kept copy, over what was written
        }
    }
    return true;
}

// Returns a new reference that the caller must destroy, or null. `held` reports which part of the
// width by height scaled image the returned surface covers, in scaled pixels. At the native size
// it is the original surface, held whole.
cairo_surface_t* Image::surfaceScaledTo(int width,
                                        int height,
                                        const PixelRect& wanted,
                                        PixelRect& held) const {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const PixelRect whole { 0, 0, width, height };
    held = whole;
    if (width == m_pixelWidth && height == m_pixelHeight) {
        return cairo_surface_reference(m_surface);
    }
    std::lock_guard lock(m_scaledMutex);
    const bool sameSize = m_scaled && m_scaledWidth == width && m_scaledHeight == height;
    // The kept copy is reused only when its size matches and its part fully contains `wanted`.
    if (sameSize && m_scaledLeft <= wanted.x && m_scaledTop <= wanted.y &&
        wanted.x + wanted.width <= m_scaledLeft + cairo_image_surface_get_width(m_scaled) &&
        wanted.y + wanted.height <= m_scaledTop + cairo_image_surface_get_height(m_scaled)) {
        held = { m_scaledLeft, m_scaledTop, cairo_image_surface_get_width(m_scaled),
                 cairo_image_surface_get_height(m_scaled) };
        return cairo_surface_reference(m_scaled);
    }
    cairo_surface_t* scaled = nullptr;
    if (image_resampling::resamplesInParts(m_surface, width, height)) {
        // A part only the first time at this size: a picture that moves gets the whole at once.
        const int left = std::clamp(wanted.x, 0, width);
        const int top = std::clamp(wanted.y, 0, height);
        const int right = std::clamp(wanted.x + wanted.width, left, width);
        const int bottom = std::clamp(wanted.y + wanted.height, top, height);
        // When the same size is asked for but `wanted` lies outside the kept part, sameSize is
        // true and `held` stays whole. For example, wanted {100, 100, 500, 400} at 4000 by 3000
        // first keeps just that part; a later request outside it resamples all 4000 by 3000. A
        // `wanted` that does not overlap the image also leaves the whole.
        if (!sameSize && right > left && bottom > top) {
            held = { left, top, right - left, bottom - top };
        }
        scaled = image_resampling::resamplePart(m_surface, width, height, held);
    } else {
        // Kept as ARGB32 even for an image without transparency: drawn with its alpha of one, it is
        // then a plain copy into the ARGB32 targets, where an opaque format would be converted at
        // every frame.
        scaled =
            image_surface::create(CAIRO_FORMAT_ARGB32, width, height, image_surface::Contents::writtenWhole);
        if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(scaled);
            return nullptr;
        }
        cairo_t* cr = cairo_create(scaled);
        // The factors map source pixels onto target pixels: 100 source pixels resampled to 200
        // give 2.0. The rectangle, given in source pixels, then covers the whole target. PAD
        // extend keeps the filter from blending transparent pixels into the edges, and SOURCE
        // replaces the contents rather than blending over them.
        cairo_scale(cr, static_cast<double>(width) / m_pixelWidth,
                    static_cast<double>(height) / m_pixelHeight);
        cairo_set_source_surface(cr, m_surface, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, m_pixelWidth, m_pixelHeight);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(scaled);
    }
    if (scaled == nullptr) {
        return nullptr;
    }
    // Only one resampled copy is kept: a new size or part replaces the old one.
    cairo_surface_destroy(m_scaled);
    m_scaled = scaled;
    m_scaledWidth = width;
    m_scaledHeight = height;
    m_scaledLeft = held.x;
    m_scaledTop = held.y;
    return cairo_surface_reference(m_scaled);
}

std::shared_ptr<Image> Image::fromData(std::span<const std::uint8_t> bytes, Float scale) {
    cairo_surface_t* surface = nullptr;
    // Bytes that are neither PNG (signature match) nor JPEG (FF D8 FF) give null without trying
    // any decoder.
    if (bytes.size() >= png::signature.size() &&
        std::equal(png::signature.begin(), png::signature.end(), bytes.begin())) {
        surface = image_codecs::decodePng(bytes);
    } else if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        surface = image_codecs::decodeJpeg(bytes);
    }
    if (!surface) {
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) {
        return nullptr;
    }
    auto image = fromData(*bytes, scaleFromFileName(path.filename().string()));
    if (image) {
        image->m_fileName = path.filename().string();
    }
    return image;
}

std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, Float scale) {
    // Only healthy image surfaces are accepted. Their pixels are painted into a new ARGB32
    // surface, so the caller keeps its surface and its reference.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return nullptr;
    }
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy =
        image_surface::create(CAIRO_FORMAT_ARGB32, width, height, image_surface::Contents::writtenWhole);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::shared_ptr<Image>(new Image(copy, scale));
}

namespace {

// True for a healthy cairo image surface in ARGB32, the only kind an image may hold without a copy.
bool isArgb32ImageSurface(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

}  // namespace

std::shared_ptr<Image> Image::sharingSurface(cairo_surface_t* surface, Float scale) {
    // The image takes its own reference and holds the caller's surface itself, not a copy.
    if (!isArgb32ImageSurface(surface)) {
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(cairo_surface_reference(surface), scale));
}

std::shared_ptr<Image> Image::adoptingSurface(cairo_surface_t* surface, Float scale) {
    // The caller's reference is consumed either way: it is destroyed on rejection, or owned by the
    // image on success.
    if (!isArgb32ImageSurface(surface)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::named(std::string_view name) {
    return named(name, Bundle::main()->resourcePath());
}

std::shared_ptr<Image> Image::named(std::string_view name,
                                    const std::filesystem::path& folder,
                                    Float screenScale) {
    std::string wanted(name);
    // An absolute name would replace `folder` under std::filesystem's operator/, so it is refused.
    if (wanted.empty() || std::filesystem::path(wanted).is_absolute()) {
        return nullptr;
    }
    if (screenScale <= 0) {
        screenScale = ImageContext::defaultScale();
    }
    // Scales that round alike share an entry: 1.9 and 2.2 both use key 2.
    auto key = std::make_tuple(folder.string(), wanted, static_cast<int>(std::lround(screenScale)));
    auto& cache = namedCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.images.find(key); it != cache.images.end()) {
            return it->second;
        }
    }
    for (const auto& [file, scale] : candidateFiles(wanted, screenScale)) {
        auto bytes = readFile(folder / file);
        if (!bytes) {
            continue;
        }
        auto image = fromData(*bytes, scale);
        if (!image) {
            continue;  // an undecodable variant does not hide a good one
        }
        image->m_fileName = std::filesystem::path(file).filename().string();
        std::lock_guard lock(cache.mutex);
        // try_emplace keeps whichever image was stored first, so both racing callers get that same
        // image.
        return cache.images.try_emplace(key, image).first->second;
    }
    return nullptr;
}

void Image::clearNamedCache() {
    auto& cache = namedCache();
    std::lock_guard lock(cache.mutex);
    // Images already handed out stay alive through their shared_ptr; only later lookups load
    // afresh.
    cache.images.clear();
}

// Coordinates outside the image give clear. Otherwise the 4 bytes are copied into a uint32 and the
// colour is un-premultiplied: with alpha 0x80 (about 0.502), a red byte of 0x40 (about 0.251)
// gives 0.5. min caps rounding overshoot at 1.
Color Image::pixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_pixelWidth || y >= m_pixelHeight) {
        return Color::clearColor();
    }
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    std::uint32_t pixel = 0;
    std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4,
                reinterpret_cast<unsigned char*>(&pixel));
    double a = (pixel >> 24) / 255.0;
    if (a == 0) {
        return Color::clearColor();
    }
    auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xff) / 255.0 / a); };
    return { channel(16), channel(8), channel(0), a };
}

std::optional<std::vector<std::uint8_t>> Image::pngData() const {
    return image_codecs::encodePng(m_surface);
}

std::optional<std::vector<std::uint8_t>> Image::jpegData(Float quality) const {
    return image_codecs::encodeJpeg(m_surface, quality);
}

std::shared_ptr<Image> Image::scaledTo(Size size) const {
    // Redraws this image through a new image context that is `size` points at this image's scale,
    // filling it with the default scaleToFill mode. Null if the context cannot be made.
    auto context = ImageContext::begin(size, false, m_scale);
    if (!context) {
        return nullptr;
    }
    context->context().drawImage(*this, Rect { { 0, 0 }, size });
    return context->image();
}

}  // namespace platform
