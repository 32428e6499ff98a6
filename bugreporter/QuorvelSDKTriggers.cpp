// The facade's report triggers that it owns itself: the screenshot observer and the host's call.

#include "bugreporter/QuorvelSDK.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace quorvel {

void QuorvelSDK::screenshotTaken() {
    presentAnnotateScreen(captureScreen());
}

void QuorvelSDK::triggerBugReporting() {
    presentAnnotateScreen(captureScreen());
}

std::shared_ptr<platform::Image> QuorvelSDK::captureScreen() {
    platform::assertMainThread();
    return platform::Application::shared().snapshotScreen();
}

void QuorvelSDK::presentAnnotateScreen(const std::shared_ptr<platform::Image>& /*screenshot*/) {
    // The annotate screen arrives with the report screens; until then a trigger only takes the
    // snapshot.
}

}  // namespace quorvel
