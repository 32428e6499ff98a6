#pragma once

// The report screens' stage with a loopback reporting service behind the framework's endpoint, an
// application record stored, and every report kind enabled.

#include <memory>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "tests/bugreporter/QuorvelScreenFixture.h"
#include "tests/bugreporter/service/QuorvelNetworkTestSupport.h"
#include "tools/loopback_service/LoopbackService.h"

namespace quorvel_test {

class QuorvelLoopbackScreenFixture : public QuorvelScreenFixture {
protected:
    void SetUp() override {
        QuorvelScreenFixture::SetUp();
        quorvel::QuorvelSDK::resetConfigurationForTesting();
        peer = lumaro::testing::LoopbackService::start({});
        quorvel::QuorvelSDK::setEndPoint(peer->endpointURL(), "loopback-api-key", {});
        quorvel::QuorvelStorageService::sharedInstance()->storeApplicationRecord(
            { { "application_id", "101" } });
        defaults().setString(quorvel::QuorvelStorageKeys::typeMultiple, "1");
    }

    void TearDown() override {
        QuorvelScreenFixture::TearDown();
        peer->stop();
        quorvel::QuorvelSDK::resetConfigurationForTesting();
    }

    // Waits (on the real clock) until no request is in flight, then lets the main queue run what the
    // reply scheduled.
    void settleRequests() {
        EXPECT_TRUE(waitUntil(
            [] { return quorvel::QuorvelNetworkManager::sharedInstance()->networkRequestNumber() == 0; }));
        settle();
    }

    std::unique_ptr<lumaro::testing::LoopbackService> peer;
};

}  // namespace quorvel_test
