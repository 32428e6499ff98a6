/*
 * Builds an AlertAction through a shared_ptr, since its constructor is private, and moves the
 * title and handler into it.
 */
#include "platform/ui/AlertAction.h"

namespace platform {

std::shared_ptr<AlertAction> AlertAction::create(std::optional<std::string> title,
                                                 AlertActionStyle style,
                                                 Handler handler) {
    auto action = std::shared_ptr<AlertAction>(new AlertAction);
    action->m_title = std::move(title);
    action->m_style = style;
    action->m_handler = std::move(handler);
    return action;
}

}  // namespace platform
