/*
 * Lists the scene's windows that still exist, ordered back to front by level, and finds the key
 * window among them.
 */
#include "platform/ui/WindowScene.h"

#include <algorithm>

#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<WindowScene> WindowScene::create() {
    return std::shared_ptr<WindowScene>(new WindowScene);
}

std::vector<std::shared_ptr<Window>> WindowScene::windows() const {
    std::vector<std::shared_ptr<Window>> alive;
    for (const auto& weak : m_windows) {
        if (auto window = weak.lock()) {
            alive.push_back(window);
        }
    }
    // A stable sort keeps windows of equal level in their m_windows order, so two level-0 windows
    // stay in the order they were listed.
    std::stable_sort(alive.begin(), alive.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return alive;
}

std::shared_ptr<Window> WindowScene::keyWindow() const {
    for (const auto& window : windows()) {
        if (window->isKeyWindow()) {
            return window;
        }
    }
    // Also returned when the scene has no live windows.
    return nullptr;
}

}  // namespace platform
