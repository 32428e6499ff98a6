/*
 * Keeps one ToolPicker per window in a process-wide map and shows its palette window only while
 * the current first responder is one the picker was made visible for. start subscribes to
 * first-responder changes, which call update; update decides visibility, builds the palette on
 * first show and tells the weakly held observers. The palette's buttons copy the selected tool,
 * change its colour or width and pass it to setSelectedTool, which tells observers only when the
 * tool really changes.
 */
#include "platform/ui/ToolPicker.h"

#include <algorithm>
#include <map>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Above the application's windows and alerts, below the platform's sheets.
constexpr WindowLevel kPaletteWindowLevel = windowLevelAlert + 10;
// Sizes fit both rows: six 44-point swatches with 8-point gaps from x 12 end at 316, and the width
// row at y 56, 40 high, ends at 96 of the 104.
constexpr Float kPaletteWidth = 336;
constexpr Float kPaletteHeight = 104;
constexpr Float kSwatch = 44;

struct PickerEntry {
    // The window is held weakly so the map never keeps a window alive; the picker is held strongly
    // and lives as long as its entry.
    std::weak_ptr<Window> window;
    std::shared_ptr<ToolPicker> picker;
};

std::map<const Window*, PickerEntry>& pickers() {
    static std::map<const Window*, PickerEntry> all;
    return all;
}

Color titleColorOn(const Color& color) {
    // Weighted brightness; e.g. components (1, 1, 0) give 0.886 and a black title, (1, 0, 0) give
    // 0.299 and a white one.
    double light = 0.299 * color.red + 0.587 * color.green + 0.114 * color.blue;
    return light > 0.6 ? Color::blackColor() : Color::whiteColor();
}

}  // namespace

std::shared_ptr<ToolPicker> ToolPicker::sharedToolPicker(const std::shared_ptr<Window>& window) {
    assertMainThread();
    if (!window) {
        return nullptr;
    }
    auto& all = pickers();
    // Pickers of windows that are gone go with them.
    std::erase_if(all, [](const auto& entry) { return entry.second.window.expired(); });
    // Expired entries are purged before the lookup, so a new window at a reused address never
    // finds an old window's picker.
    auto found = all.find(window.get());
    if (found != all.end()) {
        return found->second.picker;
    }
    auto picker = std::shared_ptr<ToolPicker>(new ToolPicker());
    // Called once the shared_ptr owns the picker, because weak_from_this is empty before that.
    picker->start();
    all[window.get()] = { window, picker };
    return picker;
}

const std::vector<ToolPicker::ColorChoice>& ToolPicker::colorChoices() {
    static const std::vector<ColorChoice> choices = {
        { "Black", Color::blackColor() },     { "Red", Color::redColor() },
        { "Blue", Color::systemBlueColor() }, { "Green", Color::rgba(0.2, 0.7, 0.3) },
        { "Yellow", Color::yellowColor() },   { "White", Color::whiteColor() }
    };
    return choices;
}

const std::vector<ToolPicker::WidthChoice>& ToolPicker::widthChoices() {
    static const std::vector<WidthChoice> choices = { { "Thin", 2 }, { "Medium", 10 }, { "Thick", 30 } };
    return choices;
}

void ToolPicker::start() {
    m_firstResponderObservation = NotificationCenter::defaultCenter().addObserverForName(
        Responder::firstResponderDidChangeNotification, nullptr,
        [weak = weak_from_this()](const Notification&) {
            // The observation holds the picker weakly so it does not keep it alive; the destructor
            // removes the observation.
            if (auto picker = weak.lock()) {
                picker->update();
            }
        });
}

ToolPicker::~ToolPicker() {
    NotificationCenter::defaultCenter().removeObserver(m_firstResponderObservation);
    if (m_palette) {
        // Hides the palette so it does not stay on screen after the picker goes.
        m_palette->setHidden(true);
    }
}

void ToolPicker::addObserver(const std::shared_ptr<ToolPickerObserver>& observer) {
    // Removing first keeps each observer listed once and also drops expired ones.
    removeObserver(observer);
    m_observers.push_back(observer);
}

void ToolPicker::removeObserver(const std::shared_ptr<ToolPickerObserver>& observer) {
    std::erase_if(m_observers, [&observer](const auto& weak) {
        auto held = weak.lock();
        return !held || held == observer;
    });
}

template <typename Fn>
void ToolPicker::tellObservers(Fn fn) {
    // A copy: an observer may add or remove observers while it is told.
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock()) {
            fn(*observer);
        }
    }
}

void ToolPicker::setVisible(bool visible, const std::shared_ptr<Responder>& forFirstResponder) {
    assertMainThread();
    if (!forFirstResponder) {
        return;
    }
    // At most one entry per responder: its old entry and any expired ones go, then it is added
    // back only when visible.
    std::erase_if(m_visibleFor, [&forFirstResponder](const auto& weak) {
        auto held = weak.lock();
        return !held || held == forFirstResponder;
    });
    if (visible) {
        m_visibleFor.push_back(forFirstResponder);
    }
    update();
}

void ToolPicker::setSelectedTool(const InkingTool& tool) {
    assertMainThread();
    // An equal tool is ignored, so observers hear only real changes.
    if (tool == m_selectedTool) {
        return;
    }
    m_selectedTool = tool;
    tellObservers([this](ToolPickerObserver& observer) { observer.toolPickerSelectedToolDidChange(*this); });
}

std::shared_ptr<Window> ToolPicker::paletteWindow() const {
    return m_visible ? m_palette : nullptr;
}

void ToolPicker::update() {
    auto first = Responder::currentFirstResponder();
    bool visible = first && std::any_of(m_visibleFor.begin(), m_visibleFor.end(),
                                        [&first](const auto& weak) { return weak.lock() == first; });
    // Observers are told only when visibility flips.
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    if (visible) {
        // The palette is made on first show and reused after.
        buildPalette();
        m_palette->setHidden(false);
    } else if (m_palette) {
        m_palette->setHidden(true);
    }
    tellObservers([this](ToolPickerObserver& observer) { observer.toolPickerVisibilityDidChange(*this); });
}

void ToolPicker::buildPalette() {
    if (m_palette) {
        return;
    }
    // At the top of the screen, below the status bar: the bottom corners stay free for the floating
    // controls that applications keep there while the user draws (a recording's stop button).
    Rect screen = Screen::main().bounds();
    Float top = Screen::main().safeAreaInsets().top;
    m_palette =
        Window::create({ (screen.width() - kPaletteWidth) / 2, top + 8, kPaletteWidth, kPaletteHeight });
    m_palette->setWindowLevel(kPaletteWindowLevel);
    m_palette->setBackgroundColor(Color::white(0.96));
    m_palette->layer()->setCornerRadius(16);
    m_palette->setClipsToBounds(true);

    // Each button changes one part of the selected tool.
    auto addChoice = [this, weak = weak_from_this()](const std::shared_ptr<Button>& button,
                                                     std::function<void(InkingTool&)> change) {
        // The action holds the picker weakly, so buttons inside the picker's own palette do not
        // keep it alive.
        button->addAction(ControlEvent::touchUpInside, [weak, change = std::move(change)](Control&) {
            if (auto picker = weak.lock()) {
                InkingTool tool = picker->selectedTool();
                change(tool);
                picker->setSelectedTool(tool);
            }
        });
        m_palette->addSubview(button);
    };
    Float x = 12;
    for (const auto& choice : colorChoices()) {
        auto swatch = Button::create(ButtonType::custom, { x, 8, kSwatch, kSwatch });
        swatch->setBackgroundColor(choice.color);
        swatch->setTitle(choice.name);
        swatch->setTitleColor(titleColorOn(choice.color));
        swatch->titleLabel()->setFont(Font::systemFont(9));
        swatch->layer()->setCornerRadius(kSwatch / 2);
        swatch->layer()->setBorderWidth(1);
        swatch->layer()->setBorderColor(Color::white(0.7));
        addChoice(swatch, [color = choice.color](InkingTool& tool) { tool.color = color; });
        x += kSwatch + 8;
    }
    // The width buttons share the row inside 12-point margins: with three choices, (336 - 24) / 3
    // = 104 each.
    Float widthButton = (kPaletteWidth - 24) / static_cast<Float>(widthChoices().size());
    x = 12;
    for (const auto& choice : widthChoices()) {
        auto button = Button::create(ButtonType::system, { x, 8 + kSwatch + 4, widthButton, 40 });
        button->setTitle(choice.name);
        addChoice(button, [width = choice.width](InkingTool& tool) { tool.width = width; });
        x += widthButton;
    }
}

}  // namespace platform
