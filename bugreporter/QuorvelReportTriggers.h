#pragma once

#include <memory>

#include "platform/net/URL.h"
#include "platform/ui/Event.h"

namespace platform {
class Image;
class ViewController;
}  // namespace platform

namespace quorvel {

// How a report starts and what it opens: the snapshot of the screen, the annotate screen presented
// with it, the details screen presented with a finished recording, and the two members the framework
// adds to every view controller of the process that does not override them: the shake trigger and
// the first-responder answer (which records the class name under "QVKZ_LASTOPENEDVIEWCONTROLLER").
//
// install() puts those members, and the text views' placeholder layout, in place; the library does it
// when it is loaded, before the host's code runs. Main thread only, except presentRecordedVideo.
class QuorvelReportTriggers {
public:
    // Every window of the application on the main screen drawn into one image of the screen's size
    // and scale, transparent where no window draws; none when no image could be made.
    static std::shared_ptr<platform::Image> captureScreen();
    // Snapshot, then the annotate screen with it, unconditionally (a screenshot, the host's trigger).
    static void captureAndPresent();
    // The annotate screen with `snapshot`, in a themed navigation controller, on the root view
    // controller (nothing without one).
    static void presentAnnotateScreen(std::shared_ptr<platform::Image> snapshot);
    // The details screen with the video at `videoURL` (no image), presented the same way.
    static void presentDetailsScreen(const platform::URL& videoURL);
    // From any thread: presentDetailsScreen on the main queue, later.
    static void presentRecordedVideo(const platform::URL& videoURL);

    // The shake trigger, for the motion that ended on `shaken`. Always handled: the motion goes no
    // further along the responder chain.
    static bool motionEnded(platform::ViewController& shaken, platform::EventSubtype motion);
    // Records the class name of `controller` and answers true.
    static bool canBecomeFirstResponder(platform::ViewController& controller);

    static void install();

    QuorvelReportTriggers() = delete;
};

}  // namespace quorvel
