#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/View.h"

namespace platform {

// The system's broadcast picker: a round record button that opens the platform's broadcast sheet
// (BroadcastSheet) with its preferred extension. Pressing it, by a tap or by sending it
// "buttonPressed:", opens the sheet whether the view is on screen or not.
class SystemBroadcastPickerView : public View {
public:
    static constexpr std::string_view kButtonPressedSelector = "buttonPressed:";

    static std::shared_ptr<SystemBroadcastPickerView> create(const Rect& frame = {});

    // The extension the sheet names (empty: none).
    const std::string& preferredExtension() const { return m_preferredExtension; }
    void setPreferredExtension(std::string extension) { m_preferredExtension = std::move(extension); }

    // The messages the view answers by name: "buttonPressed:" only.
    static bool respondsToSelector(std::string_view selector);
    // Sends a message by name; answers whether the view answered it.
    bool perform(std::string_view selector);
    // Opens the broadcast sheet.
    void buttonPressed();

    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    explicit SystemBroadcastPickerView(const Rect& frame);

    std::string m_preferredExtension;
};

}  // namespace platform
