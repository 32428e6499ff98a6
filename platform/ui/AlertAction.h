#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// With the platform's raw values. cancel shows bold, destructive in red.
enum class AlertActionStyle { defaultStyle = 0, cancel = 1, destructive = 2 };

// One button of an alert controller: a title, a style and a handler that runs (on the main run loop)
// after the alert has been dismissed by a tap on the button.
class AlertAction : public std::enable_shared_from_this<AlertAction> {
public:
    using Handler = std::function<void(AlertAction& action)>;

    static std::shared_ptr<AlertAction> create(std::optional<std::string> title,
                                               AlertActionStyle style,
                                               Handler handler = {});

    const std::optional<std::string>& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    const Handler& handler() const { return m_handler; }

private:
    AlertAction() = default;

    std::optional<std::string> m_title;
    AlertActionStyle m_style { AlertActionStyle::defaultStyle };
    Handler m_handler;
};

}  // namespace platform
