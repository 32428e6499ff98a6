/*
 * Keeps one process-wide table of outlet names in a function-local static vector. record() appends
 * a weak reference to a view or bar button item, with its address and name; namesOf() matches
 * views by address and barButtonItemsNamed() by name. Only record() removes expired entries, so
 * lookups just skip them.
 */
#include "platform/ui/OutletNames.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct Entry {
    std::weak_ptr<View> view;
    std::weak_ptr<BarButtonItem> item;
    const void* address { nullptr };
    std::string name;

    // An entry holds only one of the two, and the empty one counts as expired, so the entry
    // expires with its one object.
    bool expired() const { return view.expired() && item.expired(); }
};

std::vector<Entry>& entries() {
    static std::vector<Entry> table;
    return table;
}

void prune() {
    auto& table = entries();
    table.erase(std::remove_if(table.begin(), table.end(), [](const Entry& e) { return e.expired(); }),
                table.end());
}

}  // namespace

void OutletNames::record(const NibObject& object, const std::string& name) {
    assertMainThread();
    prune();
    Entry entry;
    entry.name = name;
    if (object.view) {
        entry.view = object.view;
        entry.address = object.view.get();
    } else if (object.barButtonItem) {
        entry.item = object.barButtonItem;
        entry.address = object.barButtonItem.get();
    } else {
        // A navigation item, or an object with no pointer set, is not recorded.
        return;
    }
    entries().push_back(std::move(entry));
}

std::vector<std::string> OutletNames::namesOf(const View& view) {
    std::vector<std::string> names;
    for (const auto& entry : entries()) {
        // The address alone could be a new object's at the place of one that is gone.
        if (entry.address == &view && !entry.view.expired()) {
            names.push_back(entry.name);
        }
    }
    return names;
}

std::vector<std::shared_ptr<BarButtonItem>> OutletNames::barButtonItemsNamed(std::string_view name) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    auto& table = entries();
    // Walks backwards so later entries come first; one item recorded twice under a name appears
    // twice.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (it->name == name) {
            if (auto item = it->item.lock()) {
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

void OutletNames::clear() {
    entries().clear();
}

}  // namespace platform
