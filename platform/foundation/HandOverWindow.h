#pragma once

namespace platform {

// Open while threads of this process are handing one piece of work to one another in quick succession
// (a request going out to a peer, its reply coming back through the session's thread, the delegate's
// queue and the main thread). While it is open, a thread about to sleep on a WakeSignal first looks for
// its signal for a short while (see WakeSignal), because waking a thread that slept on an idle processor
// costs more than that look. The window closes by itself a little after the last opening, so a quiet
// process never looks.
class HandOverWindow {
public:
    // Opens the window, or keeps it open a little longer. Cheap: any thread, at any time.
    static void open();
    static bool isOpen();
};

}  // namespace platform
