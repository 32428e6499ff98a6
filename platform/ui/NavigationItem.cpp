/*
 * Holds a navigation item's content and calls a single change handler after each setter. Each bar
 * button item the item holds is given a handler that forwards its own changes to that handler. A
 * bar watching the item therefore also sees changes to its bar button items.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"

namespace platform {

std::shared_ptr<NavigationItem> NavigationItem::create(std::string title) {
    auto item = std::shared_ptr<NavigationItem>(new NavigationItem);
    item->m_title = std::move(title);
    return item;
}

void NavigationItem::changed() {
    if (m_changed) {
        // The handler is copied before the call, so a handler that replaces itself through
        // setChangeHandler is not destroyed while it runs.
        auto handler = m_changed;
        handler();
    }
}

void NavigationItem::watch(const std::shared_ptr<BarButtonItem>& item) {
    if (!item) {
        return;
    }
    // The item owns its bar button items, so a strong capture would keep each alive through the
    // other. weak_from_this works because create always places the item in a shared_ptr.
    std::weak_ptr<NavigationItem> weak = weak_from_this();
    item->setChangeHandler([weak] {
        if (auto strong = weak.lock()) {
            strong->changed();
        }
    });
}

void NavigationItem::setChangeHandler(std::function<void()> handler) {
    m_changed = std::move(handler);
    // The current items are watched again here, which covers items that were set before any
    // handler existed; a null back item is skipped by watch.
    for (const auto& item : m_left) {
        watch(item);
    }
    for (const auto& item : m_right) {
        watch(item);
    }
    watch(m_backItem);
}

void NavigationItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    m_titleView = std::move(view);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return m_left.empty() ? nullptr : m_left.front();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    // A null item clears that side instead of storing a null entry.
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    setLeftBarButtonItems(std::move(items));
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return m_right.empty() ? nullptr : m_right.front();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    setRightBarButtonItems(std::move(items));
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    // Only the new items are watched; items that were replaced keep whatever handler they were
    // given earlier.
    m_left = std::move(items);
    for (const auto& item : m_left) {
        watch(item);
    }
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    m_right = std::move(items);
    for (const auto& item : m_right) {
        watch(item);
    }
    changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    m_backItem = std::move(item);
    watch(m_backItem);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    m_hidesBackButton = hides;
    changed();
}

}  // namespace platform
