#pragma once

// The facade's tests: a loopback reporting service behind the framework's endpoint, logging on, a
// fresh facade, and helpers to wait for what the service receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "platform/foundation/RunLoop.h"
#include "tests/bugreporter/service/QuorvelNetworkTestSupport.h"

namespace quorvel_test {

class QuorvelSDKFixture : public LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        defaults().setBool(quorvel::QuorvelStorageKeys::logEnabled, true);
        sdk = quorvel::QuorvelSDK::create();
    }

    // Runs the main queue until the shared client has nothing in flight (real time, virtual clock
    // standing still).
    void settle() {
        platform::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(waitUntil(
            [] { return quorvel::QuorvelNetworkManager::sharedInstance()->networkRequestNumber() == 0; }));
        platform::RunLoop::main().runUntilIdle();
    }
    // The "method" of every request the service received, in order.
    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const auto& request : peer->requests()) {
            names.push_back(request.field("method").value_or("?"));
        }
        return names;
    }
    std::size_t count(const std::string& method) const {
        const auto names = methods();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), method));
    }
    // The last request of that method; fails the test when there is none.
    lumaro::testing::LoopbackRequest last(const std::string& method) const {
        const auto requests = peer->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->field("method") == method) {
                return *it;
            }
        }
        ADD_FAILURE() << "no " << method << " request";
        return {};
    }
    // The service accepts the key with this application record.
    void acceptKeyWith(const std::string& recordJson) {
        peer->enqueueReply(lumaro::testing::LoopbackReply::json(
            200, R"({"success":true,"msg":"Key matched","response_data":)" + recordJson + "}"));
    }

    std::shared_ptr<quorvel::QuorvelSDK> sdk;
};

}  // namespace quorvel_test
