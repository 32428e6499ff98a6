/*
 * Scans an ARGB32 surface's rows once into clear margins and a longest opaque run, keeps the
 * result on the surface as user data, and uses it to lay the picture over another ARGB32 surface.
 * The finder locks a process-wide mutex and either reuses spans already attached or scans the
 * flushed pixels in the private constructor, which also derives the opaque rectangle. drawOver
 * reads only the Row bounds: it copies opaque runs and blends the rest with a per-channel over
 * that rounds as cairo does.
 */
#include "platform/graphics/PixelSpans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace platform {

namespace {

// The key under which a surface keeps its spans (its address is what matters).
const cairo_user_data_key_t kSpansKey {};

// Guards finding and attaching spans: one picture may be drawn from several threads.
std::mutex& spansMutex() {
    static std::mutex mutex;
    return mutex;
}

std::uint32_t alphaOf(std::uint32_t pixel) {
    return pixel >> 24;
}

// One premultiplied pixel over another, rounded as cairo's image compositor rounds (a pixel of zero
// alpha but some colour still adds its colour).
std::uint32_t over(std::uint32_t source, std::uint32_t destination) {
    const std::uint32_t alpha = alphaOf(source);
    // Full alpha keeps nothing of the destination, and an all-zero source adds nothing, so both
    // skip the arithmetic.
    if (alpha == 0xFF) {
        return source;
    }
    if (source == 0) {
        return destination;
    }
    // Each channel, alpha included, is destination x keep / 255, rounded by adding half and
    // folding the high byte back in, then plus the source and capped. Example: keep 127 and
    // destination 200 give 25528, then (25528 + 99) >> 8 = 100, against an exact 99.6.
    const std::uint32_t keep = 0xFF - alpha;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t product = ((destination >> shift) & 0xFF) * keep + 0x80;
        product = (product + (product >> 8)) >> 8;
        const std::uint32_t channel = std::min<std::uint32_t>(((source >> shift) & 0xFF) + product, 0xFF);
        result |= channel << shift;
    }
    return result;
}

// A count of zero or less writes nothing; drawOver relies on this when a run's bounds cross.
void blendRun(const std::uint32_t* source, std::uint32_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        destination[i] = over(source[i], destination[i]);
    }
}

// Row `y` of a picture's pixels, as constant as the picture.
template <typename Byte>
auto* rowOf(Byte* data, int stride, int y) {
    using Pixel = std::conditional_t<std::is_const_v<Byte>, const std::uint32_t, std::uint32_t>;
    return reinterpret_cast<Pixel*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

}  // namespace

std::shared_ptr<const PixelSpans> PixelSpans::of(cairo_surface_t* source) {
    if (source == nullptr || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    // The lock covers both the lookup and the scan, so two threads asking at once scan only once.
    std::lock_guard lock(spansMutex());
    if (auto* kept = static_cast<std::shared_ptr<const PixelSpans>*>(
            cairo_surface_get_user_data(source, &kSpansKey))) {
        return *kept;
    }
    // Pending drawing reaches the pixel memory before it is read.
    cairo_surface_flush(source);
    if (cairo_image_surface_get_data(source) == nullptr) {
        return nullptr;
    }
    std::shared_ptr<const PixelSpans> spans(new PixelSpans(source));
    // The surface owns a reference to its spans, released with it.
    using Kept = std::shared_ptr<const PixelSpans>;
    auto kept = std::make_unique<Kept>(spans);
    const auto release = [](void* data) { std::unique_ptr<Kept> owned(static_cast<Kept*>(data)); };
    // If attaching fails, the unique_ptr frees the copy and the spans are still returned, only not
    // kept, so the next call scans again.
    if (cairo_surface_set_user_data(source, &kSpansKey, kept.get(), release) == CAIRO_STATUS_SUCCESS) {
        static_cast<void>(kept.release());  // the surface holds it now
    }
    return spans;
}

PixelSpans::PixelSpans(cairo_surface_t* source) : m_width(cairo_image_surface_get_width(source)) {
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    const int height = cairo_image_surface_get_height(source);
    m_rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* pixels = rowOf(data, stride, y);
        Row& row = m_rows[static_cast<std::size_t>(y)];
        int begin = 0;
        // Clear means all four bytes zero; a zero-alpha pixel with colour counts as visible, since
        // over adds its colour.
        while (begin < m_width && pixels[begin] == 0) {
            ++begin;
        }
        int end = m_width;
        while (end > begin && pixels[end - 1] == 0) {
            --end;
        }
        row.visibleBegin = begin;
        row.visibleEnd = end;
        // With no opaque run both bounds rest at visibleEnd, so drawOver blends the whole visible
        // part and copies nothing.
        row.opaqueBegin = end;
        row.opaqueEnd = end;
        for (int x = begin; x < end;) {
            if (alphaOf(pixels[x]) != 0xFF) {
                ++x;
                continue;
            }
            int runEnd = x;
            while (runEnd < end && alphaOf(pixels[runEnd]) == 0xFF) {
                ++runEnd;
            }
            // Strictly longer, so on a tie the leftmost run is kept.
            if (runEnd - x > row.opaqueEnd - row.opaqueBegin) {
                row.opaqueBegin = x;
                row.opaqueEnd = runEnd;
            }
            x = runEnd;
        }
        m_opaque = m_opaque && row.opaqueBegin == 0 && row.opaqueEnd == m_width;
    }
    m_opaqueRect = findOpaqueRect();
}

PixelRect PixelSpans::findOpaqueRect() const {
    const int height = static_cast<int>(m_rows.size());
    if (height == 0) {
        return {};
    }
    // With five rows the search starts at row 2 and its run. Rows above and below are added while
    // their runs contain that run, so the width is always the middle run's.
    const Row& middle = m_rows[static_cast<std::size_t>(height / 2)];
    const int left = middle.opaqueBegin;
    const int right = middle.opaqueEnd;
    if (right <= left) {
        return {};
    }
    const auto covers = [&](int y) {
        const Row& row = m_rows[static_cast<std::size_t>(y)];
        return row.opaqueBegin <= left && row.opaqueEnd >= right;
    };
    int top = height / 2;
    while (top > 0 && covers(top - 1)) {
        --top;
    }
    int bottom = height / 2 + 1;
    while (bottom < height && covers(bottom)) {
        ++bottom;
    }
    return { left, top, right - left, bottom - top };
}

void PixelSpans::drawOver(cairo_surface_t* source,
                          cairo_surface_t* target,
                          int left,
                          int top,
                          const std::vector<PixelRect>& clip) const {
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const unsigned char* from = cairo_image_surface_get_data(source);
    const int fromStride = cairo_image_surface_get_stride(source);
    unsigned char* to = cairo_image_surface_get_data(target);
    const int toStride = cairo_image_surface_get_stride(target);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    const int height = static_cast<int>(m_rows.size());
    if (from == nullptr || to == nullptr) {
        return;
    }
    for (const PixelRect& r : clip) {
        // Each clip rectangle is cut to the picture as placed and to the target; an empty result
        // is skipped and marks nothing.
        const int x0 = std::max({ r.x, left, 0 });
        const int x1 = std::min({ r.x + r.width, left + m_width, targetWidth });
        const int y0 = std::max({ r.y, top, 0 });
        const int y1 = std::min({ r.y + r.height, top + height, targetHeight });
        if (x1 <= x0 || y1 <= y0) {
            continue;
        }
        // With whole target rows, an opaque picture of the same width and equal strides, the
        // target rows are a straight copy of the picture's rows from y0 - top on.
        if (m_opaque && x0 == 0 && x1 == targetWidth && left == 0 && m_width == targetWidth &&
            fromStride == toStride) {
            // Whole rows of both pictures: one copy.
            std::memcpy(to + static_cast<std::ptrdiff_t>(y0) * toStride,
                        from + static_cast<std::ptrdiff_t>(y0 - top) * fromStride,
                        static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(toStride));
        } else {
            const int begin = x0 - left;
            const int end = x1 - left;
            for (int y = y0; y < y1; ++y) {
                const Row& row = m_rows[static_cast<std::size_t>(y - top)];
                const std::uint32_t* in = rowOf(from, fromStride, y - top);
                std::uint32_t* out = rowOf(to, toStride, y) + left;
                const int blendBefore = std::max(row.visibleBegin, begin);
                const int copyBegin = std::max(row.opaqueBegin, begin);
                const int copyEnd = std::min(row.opaqueEnd, end);
                const int blendAfter = std::max(row.opaqueEnd, begin);
                // Per row: blend from the visible start up to the opaque run, copy the clipped
                // opaque run, then blend from its end to the visible end; crossed bounds give
                // empty counts. Example: visible [2, 10), opaque [4, 7) and columns [0, 5) give a
                // blend of 2 to 4, a copy of 4 to 5 and nothing after.
                blendRun(in + blendBefore, out + blendBefore, std::min(row.opaqueBegin, end) - blendBefore);
                if (copyEnd > copyBegin) {
                    std::memcpy(out + copyBegin, in + copyBegin,
                                static_cast<std::size_t>(copyEnd - copyBegin) * sizeof(std::uint32_t));
                }
                blendRun(in + blendAfter, out + blendAfter, std::min(row.visibleEnd, end) - blendAfter);
            }
        }
        // Overlapping clip rectangles would blend their shared pixels twice.
        cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
    }
}

}  // namespace platform
