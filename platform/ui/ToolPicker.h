#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InkingTool.h"
#include "platform/ui/ToolPickerObserver.h"

namespace platform {

class Button;
class Responder;
class Window;

// The tool picker that a window shares among its canvases: a floating palette of colours and widths at
// the top of the screen, in a window of its own above the application's windows.
//
// The palette shows while a responder that it was made visible for is the first responder, and goes
// when that responder resigns or it is made invisible for it. Choosing a colour or a width changes the
// selected tool and tells the observers (held weakly); so does a change of visibility.
// Main thread only.
class ToolPicker : public std::enable_shared_from_this<ToolPicker> {
public:
    // The window's picker, made on first use and kept while the window lives; none without a window.
    static std::shared_ptr<ToolPicker> sharedToolPicker(const std::shared_ptr<Window>& window);

    void addObserver(const std::shared_ptr<ToolPickerObserver>& observer);
    void removeObserver(const std::shared_ptr<ToolPickerObserver>& observer);

    void setVisible(bool visible, const std::shared_ptr<Responder>& forFirstResponder);
    bool isVisible() const { return m_visible; }

    const InkingTool& selectedTool() const { return m_selectedTool; }
    void setSelectedTool(const InkingTool& tool);

    // The palette's choices, as its buttons offer them (their titles are the names).
    struct ColorChoice {
        const char* name;
        Color color;
    };
    struct WidthChoice {
        const char* name;
        Float width;
    };
    static const std::vector<ColorChoice>& colorChoices();
    static const std::vector<WidthChoice>& widthChoices();
    // The palette's window, while it shows.
    std::shared_ptr<Window> paletteWindow() const;

    ~ToolPicker();
    ToolPicker(const ToolPicker&) = delete;
    ToolPicker& operator=(const ToolPicker&) = delete;

private:
    ToolPicker() = default;
    void start();
    // Shows or hides the palette after a change of first responder or of the responders.
    void update();
    void buildPalette();
    template <typename Fn>
    void tellObservers(Fn fn);

    InkingTool m_selectedTool { InkType::pen, Color::blackColor(), 10 };
    std::vector<std::weak_ptr<Responder>> m_visibleFor;
    std::vector<std::weak_ptr<ToolPickerObserver>> m_observers;
    bool m_visible { false };
    std::shared_ptr<Window> m_palette;
    std::shared_ptr<NotificationCenter::Observation> m_firstResponderObservation;
};

}  // namespace platform
