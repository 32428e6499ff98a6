/*
 * Exposes the device screen's geometry, read afresh from the current device profile on each call.
 * The only state the screen holds itself is the captured flag, on one static instance.
 */
#include "platform/ui/Screen.h"

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const {
    return { { 0, 0 }, DeviceProfile::current().screen.bounds };
}

Float Screen::scale() const {
    return DeviceProfile::current().screen.scale;
}

Rect Screen::nativeBounds() const {
    return { { 0, 0 }, DeviceProfile::current().screen.nativeBounds };
}

EdgeInsets Screen::safeAreaInsets() const {
    return DeviceProfile::current().screen.safeAreaInsets;
}

void Screen::setCaptured(bool captured) {
    assertMainThread();
    // Setting the same value again posts nothing.
    if (captured == m_captured) {
        return;
    }
    m_captured = captured;
    NotificationCenter::defaultCenter().post(capturedDidChangeNotification, this);
}

}  // namespace platform
