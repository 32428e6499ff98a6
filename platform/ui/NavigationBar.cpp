/*
 * Shows the top of a stack of navigation items as a bar: a back button or left items from the left
 * edge, right items from the right edge, and a title centred in the gap between them. Changes to
 * items, to the stack and to looks only set a rebuild flag; layoutSubviews then rebuilds the
 * subviews from the top item and places them, so the views rebuild makes exist only after a layout
 * pass. Bar colour, title font and title colour resolve from an appearance first, then the bar's
 * own settings, then the bar style. draw fills the background and marks the bottom edge with one
 * line or image.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

// Point size for bar button and back button titles.
constexpr Float itemFontSize = 17;

// Holds the custom view of a bar button item and passes the item's tint on to it.
class ItemSlot : public View, public Tintable {
public:
    // Wraps a custom item view; the tint it reports as its own is the item's tint, taken when the
    // slot is created.
    static std::shared_ptr<ItemSlot> create(std::optional<Color> tint) {
        auto slot = std::shared_ptr<ItemSlot>(new ItemSlot);
        slot->m_tint = tint;
        return slot;
    }
    std::optional<Color> ownTintColor() const override { return m_tint; }

private:
    ItemSlot() : View(Rect {}) {}
    std::optional<Color> m_tint;
};

// The back button's chevron, drawn once (a template: the button tints it).
std::shared_ptr<Image> chevronImage() {
    // Built on the first call and cached. If the image context cannot be made, nothing is cached
    // and the next call tries again.
    static std::shared_ptr<Image> image;
    if (!image) {
        auto context = ImageContext::begin({ 13, 21 }, false, 0);
        if (!context) {
            return nullptr;
        }
        GraphicsContext& g = context->context();
        // A round-capped 3-point stroke from top right to middle left and back down, inside the 13
        // × 21 image.
        g.setStrokeColor(Color::blackColor());
        g.setLineWidth(3);
        g.setLineCap(LineCap::round);
        g.setLineJoin(LineJoin::round);
        g.beginPath();
        g.moveTo({ 11, 2 });
        g.addLineTo({ 2.5, 10.5 });
        g.addLineTo({ 11, 19 });
        g.strokePath();
        image = context->image();
    }
    return image;
}

}  // namespace

std::shared_ptr<NavigationBar> NavigationBar::create(const Rect& frame) {
    auto bar = std::shared_ptr<NavigationBar>(new NavigationBar(frame));
    // The title label is the only subview until the first rebuild.
    bar->addSubview(bar->m_titleLabel);
    return bar;
}

NavigationBar::NavigationBar(const Rect& frame) : View(frame), m_titleLabel(Label::create()) {
    m_titleLabel->setTextAlignment(TextAlignment::center);
}

// ---- Items

void NavigationBar::itemsChanged() {
    // Rebuilding waits for layoutSubviews; requesting layout and display makes sure a pass comes.
    m_needsRebuild = true;
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    assertMainThread();
    // Old items lose their change handler, so an item dropped from the bar stops rebuilding it.
    // Null entries in `items` are dropped.
    for (const auto& item : m_items) {
        item->setChangeHandler({});
    }
    m_items.clear();
    for (auto& item : items) {
        if (item) {
            m_items.push_back(std::move(item));
        }
    }
    std::weak_ptr<View> weak = sharedView();
    for (const auto& item : m_items) {
        // The handler holds the bar weakly, so items kept elsewhere do not keep the bar alive; the
        // cast holds because sharedView() is this bar.
        item->setChangeHandler([weak] {
            if (auto bar = std::static_pointer_cast<NavigationBar>(weak.lock())) {
                bar->itemsChanged();
            }
        });
    }
    itemsChanged();
}

void NavigationBar::pushItem(std::shared_ptr<NavigationItem> item, bool animated) {
    if (!item) {
        return;
    }
    // Pushing and popping build a new list and pass it through setItems, so change handlers are
    // rewired in the same way.
    auto items = m_items;
    items.push_back(std::move(item));
    setItems(std::move(items), animated);
}

std::shared_ptr<NavigationItem> NavigationBar::popItem(bool animated) {
    if (m_items.empty()) {
        return nullptr;
    }
    auto items = m_items;
    auto top = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    // Returns the removed item; an empty stack returns null and changes nothing.
    return top;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return m_items.empty() ? nullptr : m_items.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    // The item just below the top, whose title the back button shows.
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

void NavigationBar::backTapped() {
    // Keeps the bar alive while the handler or the pop runs, in case either drops the last other
    // reference.
    auto self = shared_from_this();
    if (m_onBackTapped) {
        // The handler is copied before the call, so it survives if it replaces m_onBackTapped. A
        // set handler takes the place of popping.
        auto handler = m_onBackTapped;
        handler();
        return;
    }
    popItem(true);
}

// ---- Looks

void NavigationBar::looksChanged() {
    // The rebuild applies the new fonts and colours at the next layoutSubviews; this method does
    // not request one.
    tintColorDidChange(*this);
    m_needsRebuild = true;
}

void NavigationBar::setTintColor(std::optional<Color> color) {
    m_tintColor = color;
    looksChanged();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    m_barTintColor = color;
    setNeedsDisplay();
}

void NavigationBar::setTranslucent(bool translucent) {
    m_translucent = translucent;
    setNeedsDisplay();
}

void NavigationBar::setBarStyle(BarStyle style) {
    m_barStyle = style;
    looksChanged();
}

void NavigationBar::setShadowImage(std::shared_ptr<Image> image) {
    m_shadowImage = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    m_titleTextAttributes = std::move(attributes);
    looksChanged();
}

void NavigationBar::setStandardAppearance(std::optional<NavigationBarAppearance> appearance) {
    m_standardAppearance = std::move(appearance);
    looksChanged();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
    m_scrollEdgeAppearance = std::move(appearance);
    looksChanged();
}

const NavigationBarAppearance* NavigationBar::activeAppearance() const {
    // A scroll-edge appearance, when set, wins over the standard one; with neither, the bar's own
    // settings apply.
    if (m_scrollEdgeAppearance) {
        return &*m_scrollEdgeAppearance;
    }
    if (m_standardAppearance) {
        return &*m_standardAppearance;
    }
    return nullptr;
}

Color NavigationBar::resolvedBarBackgroundColor() const {
    if (const auto* appearance = activeAppearance()) {
        return appearance->resolvedBackgroundColor();
    }
    if (m_barTintColor) {
        // A translucent bar tint keeps 85% of its alpha, so an opaque tint draws at 0.85.
        return m_translucent ? m_barTintColor->withAlpha(m_barTintColor->alpha * 0.85) : *m_barTintColor;
    }
    if (m_barStyle == BarStyle::black) {
        return m_translucent ? Color::white(0.1, 0.85) : Color::blackColor();
    }
    return m_translucent ? Color::white(0.97, 0.8) : Color::whiteColor();
}

Color NavigationBar::resolvedTitleColor() const {
    const TextAttributes& attributes =
        activeAppearance() != nullptr ? activeAppearance()->titleTextAttributes() : m_titleTextAttributes;
    if (attributes.foregroundColor) {
        return *attributes.foregroundColor;
    }
    return m_barStyle == BarStyle::black ? Color::whiteColor() : Color::blackColor();
}

Font NavigationBar::resolvedTitleFont() const {
    const TextAttributes& attributes =
        activeAppearance() != nullptr ? activeAppearance()->titleTextAttributes() : m_titleTextAttributes;
    return attributes.font.value_or(Font::systemFont(17, FontWeight::semibold));
}

// ---- Views

std::shared_ptr<Button> NavigationBar::backButton() const {
    return m_backButton;
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
    // Only left and right items are found; the back button has no item and comes from
    // backButton().
    for (const auto* list : { &m_left, &m_right }) {
        for (const auto& entry : *list) {
            if (entry.item == item) {
                return entry.view;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<View> NavigationBar::makeView(const std::shared_ptr<BarButtonItem>& item) {
    // A custom view sits at the origin of a slot of the same size; a disabled item only stops
    // touches reaching the slot.
    if (const auto& custom = item->customView()) {
        auto slot = ItemSlot::create(item->tintColor());
        Size size = custom->bounds().size;
        slot->setFrame({ 0, 0, size.width, size.height });
        slot->addSubview(custom);
        custom->setFrame({ 0, 0, size.width, size.height });
        slot->setUserInteractionEnabled(item->isEnabled());
        return slot;
    }
    auto button = Button::create(ButtonType::system);
    // Done items get a semibold title.
    button->titleLabel()->setFont(Font::systemFont(itemFontSize, item->style() == BarButtonItemStyle::done
                                                                     ? FontWeight::semibold
                                                                     : FontWeight::regular));
    if (item->image()) {
        button->setImage(item->image());
        button->imageView()->setContentMode(ContentMode::scaleAspectFit);
    } else {
        // Without an image the title is shown, empty if the item has none; an item with an image
        // shows no title.
        button->setTitle(item->title().value_or(std::string {}));
    }
    button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    // The action holds the item weakly, so the button does not keep the item alive.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction(ControlEvent::touchUpInside, [weakItem](Control&) {
        if (auto strong = weakItem.lock()) {
            strong->performAction();
        }
    });
    button->sizeToFit();
    // With an image the fitted size is replaced by the image's size, scaled down if too tall.
    if (item->image()) {
        // A large image is scaled down whole, keeping its shape; a small one keeps its size.
        Size size = item->image()->size();
        if (size.height > itemImageMaxHeight) {
            // An image twice as tall as itemImageMaxHeight gets half its width, rounded to a whole
            // point.
            size = { std::round(size.width * itemImageMaxHeight / size.height), itemImageMaxHeight };
        }
        button->setFrame({ 0, 0, size.width, size.height });
    }
    return button;
}

void NavigationBar::rebuild() {
    // Everything built for the previous top item is removed first, so a rebuild never leaves stale
    // views behind.
    m_needsRebuild = false;
    for (const auto* list : { &m_left, &m_right }) {
        for (const auto& entry : *list) {
            entry.view->removeFromSuperview();
        }
    }
    m_left.clear();
    m_right.clear();
    if (m_backButton) {
        m_backButton->removeFromSuperview();
        m_backButton.reset();
    }
    if (m_titleView) {
        m_titleView->removeFromSuperview();
        m_titleView.reset();
    }

    auto top = topItem();
    m_titleLabel->setText(top ? top->title() : std::string {});
    m_titleLabel->setFont(resolvedTitleFont());
    m_titleLabel->setTextColor(resolvedTitleColor());
    // The label is hidden when there is no top item or the top item brings its own title view.
    m_titleLabel->setHidden(!top || top->titleView());
    if (!top) {
        return;
    }
    if (top->titleView()) {
        m_titleView = top->titleView();
        addSubview(m_titleView);
    }
    for (const auto& item : top->leftBarButtonItems()) {
        auto view = makeView(item);
        addSubview(view);
        m_left.push_back({ item, view });
    }
    for (const auto& item : top->rightBarButtonItems()) {
        auto view = makeView(item);
        addSubview(view);
        m_right.push_back({ item, view });
    }
    auto below = backItem();
    // A back button appears only with an item below, no left items and a top item that does not
    // hide it. Its title comes from the lower item's back item, else the lower item's title, else
    // "Back".
    if (below && m_left.empty() && !top->hidesBackButton()) {
        std::string title = "Back";
        if (below->backBarButtonItem() && below->backBarButtonItem()->title()) {
            title = *below->backBarButtonItem()->title();
        } else if (!below->title().empty()) {
            title = below->title();
        }
        m_backButton = Button::create(ButtonType::system);
        m_backButton->titleLabel()->setFont(Font::systemFont(itemFontSize));
        m_backButton->setImage(chevronImage());
        m_backButton->setTitle(title);
        // Tinted only when the lower item has a back item; otherwise no tint is set on it here.
        if (below->backBarButtonItem()) {
            m_backButton->setTintColor(below->backBarButtonItem()->tintColor());
        }
        std::weak_ptr<View> weak = sharedView();
        // The action holds the bar weakly, so the button does not keep the bar alive.
        m_backButton->addAction(ControlEvent::touchUpInside, [weak](Control&) {
            if (auto bar = std::static_pointer_cast<NavigationBar>(weak.lock())) {
                bar->backTapped();
            }
        });
        m_backButton->sizeToFit();
        addSubview(m_backButton);
    }
}

Size NavigationBar::sizeThatFits(Size size) const {
    // The bar keeps the offered width and always asks for its fixed height.
    return { size.width, height };
}

void NavigationBar::layoutSubviews() {
    if (m_needsRebuild) {
        rebuild();
    }
    Rect b = bounds();
    // Keeps each view's width, caps its height at the bar's and centres it vertically, rounding
    // the top offset.
    auto placeAt = [&](const std::shared_ptr<View>& view, Float x) {
        Size size = view->frame().size;
        Float h = std::min(size.height, b.height());
        view->setFrame({ x, b.y() + std::round((b.height() - h) / 2), size.width, h });
    };
    Float left = b.x() + margin;
    if (m_backButton) {
        placeAt(m_backButton, left);
        left += m_backButton->frame().width() + itemSpacing;
    }
    for (const auto& entry : m_left) {
        placeAt(entry.view, left);
        left += entry.view->frame().width() + itemSpacing;
    }
    Float right = b.maxX() - margin;
    // Right items are laid from the right edge inward, so the first right item is the outermost.
    for (const auto& entry : m_right) {
        Float w = entry.view->frame().width();
        placeAt(entry.view, right - w);
        right -= w + itemSpacing;
    }
    // The title stays centred on the bar while it fits between the items.
    std::shared_ptr<View> title = m_titleView ? m_titleView : std::static_pointer_cast<View>(m_titleLabel);
    // The label is asked with a zero size, which puts no limit on its width, so it reports its
    // whole one-line size.
    Size wanted = m_titleView ? m_titleView->frame().size : m_titleLabel->sizeThatFits({});
    // The title is as wide as it wants but no wider than the gap, and x is the centred position
    // clamped into the gap. With left 200, right 300, a wanted width of 150 and midX 187.5, w is
    // 100 and 137.5 is clamped up to 200. If right falls below left, the title gets no width at
    // left.
    Float room = std::max(0.0, right - left);
    Float w = std::min(wanted.width, room);
    Float x = std::clamp(b.midX() - w / 2, left, std::max(left, right - w));
    Float h = std::min(wanted.height, b.height());
    title->setFrame({ x, b.y() + std::round((b.height() - h) / 2), w, h });
}

void NavigationBar::draw(GraphicsContext& context, const Rect&) {
    Rect b = bounds();
    context.fillRect(b, resolvedBarBackgroundColor());
    Float scale = Screen::main().scale();
    // One device pixel: 1/3 point at scale 3; a zero scale falls back to 1 point.
    Float hairline = scale > 0 ? 1 / scale : 1;
    // With an appearance its shadow colour draws the line, a fully clear one draws none, and the
    // shadow image is not used.
    if (const auto* appearance = activeAppearance()) {
        Color shadow = appearance->resolvedShadowColor();
        if (shadow.alpha > 0) {
            context.fillRect({ b.x(), b.maxY() - hairline, b.width(), hairline }, shadow);
        }
        return;
    }
    if (m_shadowImage) {
        Float h = m_shadowImage->size().height;
        // The shadow image is stretched across the width at its own height; one of zero height
        // draws nothing, not even the default line.
        if (h > 0) {
            context.drawImage(*m_shadowImage, { b.x(), b.maxY() - h, b.width(), h });
        }
        return;
    }
    // With no appearance and no shadow image, a 30% black hairline marks the bottom edge.
    context.fillRect({ b.x(), b.maxY() - hairline, b.width(), hairline }, Color::rgba(0, 0, 0, 0.3));
}

}  // namespace platform
