/*
 * Makes and caches blurred alpha masks of rounded rectangles. ShadowMask::get rejects bad sizes
 * and turns the blur radius into a sigma and a margin in pixels. It returns a cached mask when the
 * rounded parameters match. Otherwise it fills the shape with cairo into a zeroed byte plane,
 * blurs that plane in place with three box passes, and caches the result. The cairo surface reads
 * straight from the mask's own plane, so cairo is flushed before the bytes are edited and told
 * afterwards that they changed.
 */
#include "platform/graphics/ShadowMask.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <tuple>

#include "platform/graphics/RoundedRectPath.h"

namespace platform {

namespace {

// Three box blurs in a row, close to a gaussian of `sigma` pixels, over an 8-bit alpha plane.
void blurAlpha(std::vector<std::uint8_t>& plane, int width, int height, int stride, Float sigma) {
    // The half-width of each box comes from sigma: sigma 4 px gives round(3.53) = 4, a 9-pixel
    // window. A sigma below about 0.87 gives 0 and leaves the edge sharp.
    int box = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (box < 1) {
        return;
    }
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(width, height)));
    // Each output is the mean of 2 * box + 1 samples, kept as a running sum. It reads from a copy
    // because earlier samples are overwritten while the window still needs them. Samples beyond
    // either end count as 0, so the shape fades out into the margin.
    auto pass = [&](std::uint8_t* start, int count, int step) {
        for (int i = 0; i < count; ++i) {
            line[static_cast<std::size_t>(i)] = start[static_cast<std::ptrdiff_t>(i) * step];
        }
        int sum = 0;
        int window = 2 * box + 1;
        auto at = [&](int i) { return i < 0 || i >= count ? 0 : line[static_cast<std::size_t>(i)]; };
        for (int i = -box; i <= box; ++i) {
            sum += at(i);
        }
        for (int i = 0; i < count; ++i) {
            start[static_cast<std::ptrdiff_t>(i) * step] = static_cast<std::uint8_t>(sum / window);
            sum += at(i + box + 1) - at(i - box);
        }
    };
    // Three rounds of rows then columns; repeated box filters come close to a gaussian.
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) {
            pass(plane.data() + static_cast<std::ptrdiff_t>(y) * stride, width, 1);
        }
        for (int x = 0; x < width; ++x) {
            pass(plane.data() + x, height, stride);
        }
    }
}

// What tells two masks apart: size, corner, blur and density, in hundredths.
using Key = std::tuple<long, long, long, long, long>;

class MaskCache {
public:
    static MaskCache& shared() {
        static MaskCache cache;
        return cache;
    }

    // A linear search, under the lock, over at most 32 entries.
    std::shared_ptr<const ShadowMask> find(const Key& key) {
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);  // most recently used first
                return m_entries.front().second;
            }
        }
        return nullptr;
    }

    void add(const Key& key, std::shared_ptr<const ShadowMask> mask) {
        std::lock_guard lock(m_mutex);
        m_entries.emplace_front(key, std::move(mask));
        if (m_entries.size() > kCapacity) {
            m_entries.pop_back();
        }
    }

private:
    // Enough for the distinct shadows of a few screens.
    static constexpr std::size_t kCapacity = 32;
    std::mutex m_mutex;
    std::list<std::pair<Key, std::shared_ptr<const ShadowMask>>> m_entries;
};

}  // namespace

// The row stride comes from cairo so rows are aligned the way A8 surfaces need. resize zero-fills
// the plane, which leaves everything outside the shape transparent.
ShadowMask::ShadowMask(int width, int height, int marginPixels, Float scale)
    : m_margin(marginPixels / scale) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    m_plane.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    m_surface = cairo_image_surface_create_for_data(m_plane.data(), CAIRO_FORMAT_A8, width, height, stride);
}

// The surface is destroyed first; the plane it points into is freed afterwards with the other
// members.
ShadowMask::~ShadowMask() {
    cairo_surface_destroy(m_surface);
}

std::shared_ptr<const ShadowMask> ShadowMask::get(Size size,
                                                  Float cornerRadius,
                                                  Float blurRadius,
                                                  Float scale) {
    // The negated comparisons also reject NaN.
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) {
        return nullptr;
    }
    // Sigma is in pixels: a blur of 8 pt at scale 2 gives sigma 8 and a margin of ceil(24) + 2 =
    // 26 px per side, room for the blur's tail.
    const Float sigma = std::max(blurRadius, Float { 0 }) * scale / 2;
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
    const Float pixelWidth = std::ceil(size.width * scale) + 2.0 * margin;
    const Float pixelHeight = std::ceil(size.height * scale) + 2.0 * margin;
    // The limit is checked in floating point, before the int conversion below.
    if (pixelWidth > 16384 || pixelHeight > 16384) {
        return nullptr;
    }
    const int width = static_cast<int>(pixelWidth);
    const int height = static_cast<int>(pixelHeight);
    const auto hundredths = [](Float value) { return std::lround(value * 100); };
    // Negative radii are clamped first, so they share the mask of 0.
    const Key key { hundredths(size.width), hundredths(size.height),
                    hundredths(std::max(cornerRadius, Float { 0 })),
                    hundredths(std::max(blurRadius, Float { 0 })), hundredths(scale) };
    auto& cache = MaskCache::shared();
    if (auto found = cache.find(key)) {
        return found;
    }

    std::shared_ptr<ShadowMask> mask(new ShadowMask(width, height, margin, scale));
    if (cairo_surface_status(mask->m_surface) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(mask->m_surface);
    // The margin is applied in pixels first and the scale after it, so the path in points starts
    // margin pixels in.
    cairo_translate(cr, margin, margin);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    addRoundedRectPath(cr, { 0, 0, size.width, size.height }, cornerRadius);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask->m_surface);
    const int stride = cairo_image_surface_get_stride(mask->m_surface);
    blurAlpha(mask->m_plane, width, height, stride, sigma);
    cairo_surface_mark_dirty(mask->m_surface);
    // After this the surface is used in points, matching margin() = margin pixels / scale.
    cairo_surface_set_device_scale(mask->m_surface, scale, scale);
    cache.add(key, mask);
    return mask;
}

}  // namespace platform
