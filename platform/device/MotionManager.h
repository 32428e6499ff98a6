#pragma once

#include <memory>

namespace platform {

// The device's motion sensors. A desktop has none, so a manager reports no motion; it exists so that
// a component can create and keep one as it would on a device. Shakes reach the application as
// motion events instead (Application::sendEvent).
class MotionManager {
public:
    static std::shared_ptr<MotionManager> create() {
        return std::shared_ptr<MotionManager>(new MotionManager());
    }

    // No accelerometer, gyroscope or magnetometer here.
    bool isDeviceMotionAvailable() const { return false; }

    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

private:
    MotionManager() = default;
};

}  // namespace platform
