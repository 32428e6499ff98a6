#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class View;

// Plays the user's part against the running application, for tests and for scripts: finds views,
// taps, types, drags, shakes, takes the user's screenshot, sends the application to the background
// and back, moves time, and saves the screen. Everything goes through the same paths as a real user's
// actions (touches through Application::sendEvent and hit testing, keys to the first responder), so
// what a hidden, disabled or covered view does with a tap is what it would do with a finger.
// Main thread only.
class AutomationDriver {
public:
    // ---- Finding. Views are searched front to back: the front-most window first, and in a window
    // the views drawn last first. A view that shows on screen (see isShown) wins over one that does
    // not; none when no view matches.
    std::shared_ptr<View> findByTag(int tag) const;
    // A label's text, a button's current title, a text field's or a text view's text (whole).
    std::shared_ptr<View> findByText(std::string_view text) const;
    // A view (or the bar button item's view in a navigation bar) that an interface file connected to
    // an outlet of that name.
    std::shared_ptr<View> findByOutlet(std::string_view name) const;

    // A button whose current image, or an image view (not a button's) whose image, was read from the
    // file `name`, given with or without its extension ("quit.png" or "quit"); bar items included.
    std::shared_ptr<View> findByImage(std::string_view name) const;
    // The text a view shows (see findByText), if it is a view that shows text.
    static std::optional<std::string> textOf(const View& view);
    // Whether `view` shows: it and its superviews are neither hidden nor transparent (alpha 0.01 or
    // less), its window is shown, part of it lies on the screen inside the superviews that clip it,
    // and no opaque view drawn in front of it covers that part.
    bool isShown(const View& view) const;
    // Whether a view that shows has exactly this text.
    bool isTextShown(std::string_view text) const;

    // ---- Acting. Each runs the main run loop's due work afterwards (without moving time).
    // A finger's tap at the centre of the part of `view` that is on screen. Nothing happens (false)
    // when the view does not show, or when hit testing there reaches a view outside it (it is
    // disabled, hidden or covered); a view that takes no touches itself passes the tap to the view
    // that contains it, as a finger's would.
    bool tap(const std::shared_ptr<View>& view);
    // A tap at a point of the screen, wherever hit testing sends it.
    void tapAt(Point screenPoint);
    // Types into the first responder when it takes text ("\n" is the return key); false when
    // nothing takes the text.
    bool type(std::string_view text);
    // A finger that lands on the first point, moves through the others (1/60 s apart on a virtual
    // clock) and lifts on the last. Needs two points at least.
    void drag(const std::vector<Point>& screenPoints);
    // A shake of the device: a motion that begins and ends.
    void shake();
    // The user took a screenshot: the application posts its notification.
    void takeUserScreenshot();
    // The user opens the device's recording control: the broadcast sheet, over whatever shows.
    void openRecordingControl();
    // The user leaves the application (it resigns active, then enters the background), or comes back
    // to it (it enters the foreground, then becomes active).
    void enterBackground();
    void enterForeground();
    // Lets `seconds` pass on the main run loop (virtual time moves; on a real clock the loop runs that
    // long), running everything that falls due.
    void wait(TimeInterval seconds);
    // Runs what is due now until nothing is left.
    void runUntilIdle();
    // Lets real time pass, up to `seconds`, until no network request is in flight, no background work
    // is under way (the global queue's tasks, such as exports; the screen recorder saving a stopped
    // recording) and nothing is due on the main run loop (delayed calls that fall due later on a
    // virtual clock do not count); answers whether that happened. So a script on the virtual clock can
    // wait for a real peer and for work that takes real time.
    bool settle(TimeInterval seconds);
    // Raises an uncaught exception with this name and reason on the main run loop, as a bug in the
    // application would: the process ends.
    void raise(const std::string& name, const std::string& reason);
    // Saves the screen (every window, drawn as the snapshot draws them) as a PNG at the screen's size
    // in pixels, making the folder if needed; a message when it could not.
    std::optional<std::string> saveScreen(const std::filesystem::path& file) const;

private:
    // Every view of every shown window, back to front (the order they are drawn in).
    std::vector<std::shared_ptr<View>> drawOrder() const;
    template <typename Match>
    std::shared_ptr<View> findFrontToBack(Match match) const;
    // The part of `view` that lies on the screen, in screen points; empty when none does.
    Rect visibleRect(const View& view) const;
    std::shared_ptr<View> hitAt(Point screenPoint) const;
    void sendTap(Point screenPoint);
};

}  // namespace platform
