/*
 * Default bodies of the delegate hooks: didFinishLaunching answers true so launching goes on, and
 * each other life-cycle hook does nothing unless a subclass overrides it.
 */
#include "platform/ui/ApplicationDelegate.h"

namespace platform {

bool ApplicationDelegate::didFinishLaunching(Application&) {
    return true;
}
void ApplicationDelegate::applicationDidBecomeActive(Application&) {}
void ApplicationDelegate::applicationWillResignActive(Application&) {}
void ApplicationDelegate::applicationDidEnterBackground(Application&) {}
void ApplicationDelegate::applicationWillEnterForeground(Application&) {}
void ApplicationDelegate::applicationWillTerminate(Application&) {}

}  // namespace platform
