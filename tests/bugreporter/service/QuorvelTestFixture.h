#pragma once

// A clean slate for the framework's foundation tests: none of the framework's keys in the standard
// user-defaults store, and the device profile put back after the test.

#include <gtest/gtest.h>

#include <array>

#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"

namespace quorvel_test {

class QuorvelTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_profile = platform::DeviceProfile::current();
        clearKeys();
    }
    void TearDown() override {
        clearKeys();
        platform::DeviceProfile::setCurrent(m_profile);
    }

    // The store the framework uses.
    platform::UserDefaults& defaults() {
        return *quorvel::QuorvelStorageService::sharedInstance()->storage();
    }

    static void clearKeys() {
        using Keys = quorvel::QuorvelStorageKeys;
        constexpr std::array keys = {
            Keys::validAppKey,
            Keys::typeMultiple,
            Keys::crashFlag,
            Keys::sessionId,
            Keys::logEnabled,
            Keys::showTutorial,
            Keys::allowBugCrashSimulator,
            Keys::appInstall,
            Keys::lastOpenedViewController,
            Keys::language,
            Keys::screenCapture,
            Keys::shakeDeviceCaptureScreen,
            Keys::screenRecordingOn,
            Keys::recordingTime,
            Keys::userAgent,
        };
        auto& store = *quorvel::QuorvelStorageService::sharedInstance()->storage();
        for (const char* key : keys) {
            store.removeObject(key);
        }
    }

private:
    platform::DeviceProfile m_profile;
};

}  // namespace quorvel_test
