#pragma once

#include <memory>
#include <vector>

namespace platform {

class Window;

// Where a scene stands in the application's life cycle.
enum class SceneActivationState {
    unattached = -1,
    foregroundActive = 0,
    foregroundInactive = 1,
    background = 2
};

// One instance of the application's interface on the screen, holding its windows. The application
// connects one scene at start, and every window belongs to it.
class WindowScene {
public:
    static std::shared_ptr<WindowScene> create();

    SceneActivationState activationState() const { return m_activationState; }
    // The scene's windows that still exist, back to front (by level, then by creation).
    std::vector<std::shared_ptr<Window>> windows() const;
    // The scene's key window, if it has one.
    std::shared_ptr<Window> keyWindow() const;

private:
    friend class Application;
    WindowScene() = default;

    SceneActivationState m_activationState { SceneActivationState::foregroundInactive };
    std::vector<std::weak_ptr<Window>> m_windows;
};

}  // namespace platform
