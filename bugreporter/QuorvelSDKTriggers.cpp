// The facade's report triggers that it owns itself: the screenshot observer and the host's call.

#include "bugreporter/QuorvelReportTriggers.h"
#include "bugreporter/QuorvelSDK.h"
#include "platform/foundation/RunLoop.h"

namespace quorvel {

void QuorvelSDK::screenshotTaken() {
    presentAnnotateScreen(captureScreen());
}

void QuorvelSDK::triggerBugReporting() {
    presentAnnotateScreen(captureScreen());
}

std::shared_ptr<platform::Image> QuorvelSDK::captureScreen() {
    platform::assertMainThread();
    return QuorvelReportTriggers::captureScreen();
}

void QuorvelSDK::presentAnnotateScreen(const std::shared_ptr<platform::Image>& screenshot) {
    QuorvelReportTriggers::presentAnnotateScreen(screenshot);
}

}  // namespace quorvel
