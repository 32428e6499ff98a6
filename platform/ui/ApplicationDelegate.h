#pragma once

namespace platform {

class Application;

// What the application tells its delegate about its life cycle. Every hook does nothing by default.
// The application's notifications of the same events are posted right after the hook returns.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // The application has started; answer false if it cannot go on.
    virtual bool didFinishLaunching(Application& application);
    virtual void applicationDidBecomeActive(Application& application);
    virtual void applicationWillResignActive(Application& application);
    virtual void applicationDidEnterBackground(Application& application);
    virtual void applicationWillEnterForeground(Application& application);
    virtual void applicationWillTerminate(Application& application);

protected:
    ApplicationDelegate() = default;
    ApplicationDelegate(const ApplicationDelegate&) = default;
    ApplicationDelegate& operator=(const ApplicationDelegate&) = default;
};

}  // namespace platform
