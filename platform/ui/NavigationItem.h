#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class BarButtonItem;
class View;

// What a navigation bar shows while a screen is on top: a title (or a title view in its place), bar
// button items at the left and the right, and how the back button to this screen's predecessor looks.
class NavigationItem : public std::enable_shared_from_this<NavigationItem> {
public:
    static std::shared_ptr<NavigationItem> create(std::string title = {});

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view);

    // The first of the left (right) items, or none.
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    // Left items from the left edge inwards; right items from the right edge inwards.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);

    // The back button that leads back to this item from the item pushed after it (its title is
    // what counts); none: this item's title, else "Back".
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return m_backItem; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

    // For the bar that shows the item: called after every change of the item or of its bar items.
    void setChangeHandler(std::function<void()> handler);

private:
    NavigationItem() = default;
    void changed();
    void watch(const std::shared_ptr<BarButtonItem>& item);

    std::string m_title;
    std::shared_ptr<View> m_titleView;
    std::vector<std::shared_ptr<BarButtonItem>> m_left;
    std::vector<std::shared_ptr<BarButtonItem>> m_right;
    std::shared_ptr<BarButtonItem> m_backItem;
    bool m_hidesBackButton { false };
    std::function<void()> m_changed;
};

}  // namespace platform
