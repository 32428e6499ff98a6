/*
 * Builds bar button items and keeps the bar that shows them in step: every setter stores its value
 * and then calls the change handler, and performAction runs the tap action only while the item is
 * enabled and has one.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::create(std::string title,
                                                     BarButtonItemStyle style,
                                                     Action action) {
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    // An item made from a title has no image, and its title is set even when the string is empty.
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::create(std::shared_ptr<Image> image,
                                                     BarButtonItemStyle style,
                                                     Action action) {
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

// A custom-view item keeps the plain style and has no action until one is set.
std::shared_ptr<BarButtonItem> BarButtonItem::createWithCustomView(std::shared_ptr<View> customView) {
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem);
    item->m_customView = std::move(customView);
    return item;
}

void BarButtonItem::changed() {
    if (m_changed) {
        // Runs a copy, so a handler that replaces itself through setChangeHandler is not destroyed
        // while it runs.
        auto handler = m_changed;
        handler();
    }
}

void BarButtonItem::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image) {
    m_image = std::move(image);
    changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    m_customView = std::move(view);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    m_style = style;
    changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
    m_tintColor = color;
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    changed();
}

void BarButtonItem::performAction() {
    assertMainThread();
    if (!m_enabled || !m_action) {
        return;
    }
    auto self = shared_from_this();  // the action may drop the last other reference to the item
    // Copied for the same reason: an action that calls setAction on this item keeps running its
    // own copy.
    auto action = m_action;
    action(*this);
}

}  // namespace platform
