#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/Tintable.h"
#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;
class Button;
class Label;
class NavigationItem;

enum class BarStyle { defaultStyle, black };

// A bar, 44 points high, that shows a stack of navigation items: the top item's title (or title
// view) in the middle, its left and right bar button items at the ends, and, when an item lies below
// it and the top item has no left items, a back button titled with the item below's back item
// title, else its title, else "Back". The back button calls the back handler (the navigation
// controller's); without one the bar pops its top item itself.
//
// Looks: tintColor colours the items (an item's own tint wins), barTintColor the background,
// titleTextAttributes the title; a standard or scroll-edge appearance, when set, decides the
// background, the shadow and the title instead (the scroll-edge one first, as a bar at the top of
// unscrolled content uses it).
class NavigationBar : public View, public Tintable {
public:
    static constexpr Float height = 44;
    static constexpr Float margin = 8;
    static constexpr Float itemSpacing = 8;
    // An item's image is drawn at its own aspect ratio, centred, no taller than this.
    static constexpr Float itemImageMaxHeight = height - 2 * margin;

    static std::shared_ptr<NavigationBar> create(const Rect& frame = { 0, 0, 320, height });

    // ---- Items.
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    void pushItem(std::shared_ptr<NavigationItem> item, bool animated = false);
    // Takes the top item off (none when the stack is empty).
    std::shared_ptr<NavigationItem> popItem(bool animated = false);
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;
    void setOnBackTapped(std::function<void()> handler) { m_onBackTapped = std::move(handler); }

    // ---- Looks.
    void setTintColor(std::optional<Color> color);
    std::optional<Color> ownTintColor() const override { return m_tintColor; }
    Color tintColor() const { return effectiveTintColor(*this); }
    const std::optional<Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    // The line along the bottom: the default hairline when none is set.
    const std::shared_ptr<Image>& shadowImage() const { return m_shadowImage; }
    void setShadowImage(std::shared_ptr<Image> image);
    const TextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(TextAttributes attributes);
    const std::optional<NavigationBarAppearance>& standardAppearance() const { return m_standardAppearance; }
    void setStandardAppearance(std::optional<NavigationBarAppearance> appearance);
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const {
        return m_scrollEdgeAppearance;
    }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance);

    // What the bar shows, all settings taken together.
    Color resolvedBarBackgroundColor() const;
    Color resolvedTitleColor() const;
    Font resolvedTitleFont() const;

    // ---- The views that show the top item (after layout).
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    // The back button, when one shows.
    std::shared_ptr<Button> backButton() const;
    // The view that shows a bar button item of the top item (a button, or the slot holding the
    // item's custom view); none for an item that is not shown.
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit NavigationBar(const Rect& frame);

private:
    struct ItemView {
        std::shared_ptr<BarButtonItem> item;
        std::shared_ptr<View> view;
    };
    const NavigationBarAppearance* activeAppearance() const;
    void itemsChanged();
    void looksChanged();
    void rebuild();
    std::shared_ptr<View> makeView(const std::shared_ptr<BarButtonItem>& item);
    void backTapped();

    std::vector<std::shared_ptr<NavigationItem>> m_items;
    std::function<void()> m_onBackTapped;
    std::optional<Color> m_tintColor;
    std::optional<Color> m_barTintColor;
    bool m_translucent { true };
    BarStyle m_barStyle { BarStyle::defaultStyle };
    std::shared_ptr<Image> m_shadowImage;
    TextAttributes m_titleTextAttributes;
    std::optional<NavigationBarAppearance> m_standardAppearance;
    std::optional<NavigationBarAppearance> m_scrollEdgeAppearance;

    bool m_needsRebuild { true };
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<Button> m_backButton;
    std::vector<ItemView> m_left;
    std::vector<ItemView> m_right;
};

}  // namespace platform
