#pragma once

#include <compare>

namespace platform {

// A row of a section of a table (both counted from 0).
struct IndexPath {
    int section { 0 };
    int row { 0 };

    static IndexPath forRow(int row, int section) { return { section, row }; }
    // The item of a collection (item 0 of section 0 is the first).
    int item() const { return row; }

    auto operator<=>(const IndexPath&) const = default;  // NOLINT(modernize-use-nullptr)
};

}  // namespace platform
