/*
 * Implements the driver's finding and acting on one picture of the screen. drawOrder flattens
 * every shown window's view tree back to front, and findFrontToBack walks that list in reverse.
 * isShown combines visibleRect (a hidden or transparent chain, the screen bounds and clipping
 * superviews) with a check that no later opaque view covers the result. tap uses the same visible
 * rectangle to choose its point and hit testing to decide whether a touch would reach the view;
 * sendTap then feeds a began and an ended touch through Application::sendEvent. Acting entries
 * assert the main thread, lay out windows where geometry matters and end with runUntilIdle.
 */
#include "platform/automation/AutomationDriver.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/graphics/Image.h"
#include "platform/media/ScreenRecorder.h"
#include "platform/net/URLSession.h"
#include "platform/system/BroadcastSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/OutletNames.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Alpha at or below this counts as invisible in chainShows; isOpaque uses its own 0.99 threshold
// instead.
constexpr double kTransparent = 0.01;
// Time advanced before each move of a drag, only when the main run loop runs on virtual time; on a
// real clock the moves go out back to back.
constexpr TimeInterval kDragStep = 1.0 / 60;

// Lays out every shown window before geometry is read, so frames reflect pending layout changes
// rather than stale positions.
void layOutWindows() {
    for (const auto& window : Application::shared().shownWindows()) {
        window->layoutIfNeeded();
    }
}

// The bounding box of a view's bounds on the screen.
Rect screenRect(const View& view) {
    // The bounds are mapped through the whole view-to-screen transform and the bounding box of the
    // result is taken, so a rotated view yields the axis-aligned rectangle around it.
    return view.transformToScreen().applyToRect(view.bounds());
}

// Allows half a point on each edge so that rounding in transformed coordinates does not make an
// exactly covering view fall short: an outer minX of 10.3 still contains an inner minX of 10.0,
// since 10.3 <= 10.5.
bool containsRect(const Rect& outer, const Rect& inner) {
    constexpr Float slack = 0.5;
    return outer.minX() <= inner.minX() + slack && outer.minY() <= inner.minY() + slack &&
           outer.maxX() >= inner.maxX() - slack && outer.maxY() >= inner.maxY() - slack;
}

// Whether the view and its superviews are neither hidden nor transparent, in a window that shows.
bool chainShows(const View& view) {
    // Starts at the view itself and climbs every superview; any hidden or near-transparent one in
    // the chain hides the view.
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() <= kTransparent) {
            return false;
        }
    }
    // A window held inside a view shows with that view: what counts is the window at the top.
    auto window = view.window();
    // Climbs out of windows held as subviews of other views until it reaches a window that has no
    // superview.
    while (window && window->superview()) {
        window = window->superview()->window();
    }
    if (!window) {
        return false;
    }
    // The top window must be one of the application's windows; a window that is not among them
    // leaves the view unshown.
    auto windows = Application::shared().windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Whether nothing shows through the view's bounds.
bool isOpaque(const View& view) {
    // With no background colour, or a translucent one, what lies behind can show through, so such
    // a view never counts as covering another.
    auto background = view.backgroundColor();
    if (!background || background->alpha < 0.99) {
        return false;
    }
    // Any translucent view in the chain, the view itself included, lets what is behind show
    // through.
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->alpha() < 0.99) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Depth-first pre-order: a view is pushed before its subviews, and subviews in their array order,
// which is the order they are drawn in; windows come in the order shownWindows gives.
std::vector<std::shared_ptr<View>> AutomationDriver::drawOrder() const {
    std::vector<std::shared_ptr<View>> order;
    // A generic lambda that takes itself as its first argument so that it can recurse without a
    // std::function.
    auto visit = [&order](auto& self, const std::shared_ptr<View>& view) -> void {
        order.push_back(view);
        for (const auto& subview : view->subviews()) {
            self(self, subview);
        }
    };
    for (const auto& window : Application::shared().shownWindows()) {
        visit(visit, window);
    }
    return order;
}

template <typename Match>
std::shared_ptr<View> AutomationDriver::findFrontToBack(Match match) const {
    assertMainThread();
    // Layout runs first so that the isShown checks on matches use current frames.
    layOutWindows();
    auto order = drawOrder();
    std::shared_ptr<View> fallback;
    // Reversed draw order is front to back. A shown match is returned at once; otherwise the
    // front-most unshown match is kept, so null comes back only when nothing matches at all.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // match answers the view to report, which may differ from the one visited: findByOutlet
        // answers a bar item's view when it visits its navigation bar.
        if (auto found = match(*it)) {
            if (isShown(*found)) {
                return found;
            }
            if (!fallback) {
                fallback = found;
            }
        }
    }
    return fallback;
}

std::shared_ptr<View> AutomationDriver::findByTag(int tag) const {
    return findFrontToBack(
        [tag](const std::shared_ptr<View>& view) { return view->tag() == tag ? view : nullptr; });
}

std::shared_ptr<View> AutomationDriver::findByText(std::string_view text) const {
    // textOf answers nothing for a button's own title label, so a button's title finds the button,
    // which takes the tap, and not the label.
    return findFrontToBack([text](const std::shared_ptr<View>& view) {
        auto shown = textOf(*view);
        return shown && *shown == text ? view : nullptr;
    });
}

std::shared_ptr<View> AutomationDriver::findByOutlet(std::string_view name) const {
    // Resolved once before the search; the lambda captures the list by reference.
    auto items = OutletNames::barButtonItemsNamed(name);
    // A view whose outlet names include `name` matches itself; a navigation bar matches through
    // the view of the first named bar button item that has one.
    return findFrontToBack([&](const std::shared_ptr<View>& view) -> std::shared_ptr<View> {
        auto names = OutletNames::namesOf(*view);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            return view;
        }
        if (auto* bar = dynamic_cast<NavigationBar*>(view.get())) {
            for (const auto& item : items) {
                if (auto shown = bar->viewForItem(item)) {
                    return shown;
                }
            }
        }
        return nullptr;
    });
}

std::shared_ptr<View> AutomationDriver::findByImage(std::string_view name) const {
    // Only the image's recorded file name is compared; an image without one never matches.
    auto isNamed = [name](const std::shared_ptr<Image>& image) {
        if (!image || image->fileName().empty()) {
            return false;
        }
        const std::filesystem::path file(image->fileName());
        std::string stem = file.stem().string();
        // Strips a scale suffix of the form @Nx where N is one character: the stem "quit@2x" has
        // '@' three from the end and ends in 'x', so it becomes "quit".
        if (stem.size() > 3 && stem[stem.size() - 3] == '@' && stem.back() == 'x') {
            stem.resize(stem.size() - 3);  // "quit@2x.png" is the resource "quit"
        }
        return file.string() == name || stem == name || stem + file.extension().string() == name;
    };
    return findFrontToBack([&](const std::shared_ptr<View>& view) -> std::shared_ptr<View> {
        // A button is judged by its current image alone, and the check ends there whether or not
        // it matches.
        if (auto* button = dynamic_cast<Button*>(view.get())) {
            return isNamed(button->currentImage()) ? view : nullptr;
        }
        auto* imageView = dynamic_cast<ImageView*>(view.get());
        // An image view directly inside a button is skipped, so a button's picture finds the
        // button rather than its inner image view.
        if (imageView && !dynamic_cast<Button*>(view->superview().get()) && isNamed(imageView->image())) {
            return view;
        }
        return nullptr;
    });
}

// Checks, in order, button, label, text field and text view; a view of any other kind shows no
// text.
std::optional<std::string> AutomationDriver::textOf(const View& view) {
    if (const auto* button = dynamic_cast<const Button*>(&view)) {
        return button->currentTitle();
    }
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
        // A button's title label shows the button's title, which the button itself answers.
        if (auto* button = dynamic_cast<const Button*>(view.superview().get());
            button && button->titleLabel().get() == label) {
            return std::nullopt;
        }
        return label->text();
    }
    if (const auto* field = dynamic_cast<const TextField*>(&view)) {
        return field->text();
    }
    if (const auto* text = dynamic_cast<const TextView*>(&view)) {
        return text->text();
    }
    return std::nullopt;
}

// Starts from the on-screen part of the view's rectangle and narrows it by each clipping
// superview, stopping once it is empty; a view whose chain does not show yields an empty rectangle
// at once.
Rect AutomationDriver::visibleRect(const View& view) const {
    if (!chainShows(view)) {
        return {};
    }
    Rect visible = screenRect(view).intersection(Screen::main().bounds());
    for (auto v = view.superview(); v && !visible.isEmpty(); v = v->superview()) {
        // Only superviews that clip cut the view; one that does not clip lets its subviews draw
        // outside it.
        if (v->clipsToBounds()) {
            visible = visible.intersection(screenRect(*v));
        }
    }
    return visible;
}

bool AutomationDriver::isShown(const View& view) const {
    Rect visible = visibleRect(view);
    if (visible.isEmpty()) {
        return false;
    }
    // Covered: an opaque view drawn after it (not one of its own subviews) spans what shows of it.
    auto order = drawOrder();
    // The view is located in the current draw order; one that is in no shown window is not shown.
    auto at = std::find_if(order.begin(), order.end(), [&](const auto& v) { return v.get() == &view; });
    if (at == order.end()) {
        return false;
    }
    // Only views after it in draw order can lie in front of it. A single opaque view must contain
    // all of the visible part, so a view covered piecewise by several views still counts as shown.
    for (auto it = std::next(at); it != order.end(); ++it) {
        const auto& front = *it;
        if (front->isDescendantOfView(&view) || !isOpaque(*front)) {
            continue;
        }
        Rect cover = visibleRect(*front);
        if (!cover.isEmpty() && containsRect(cover, visible)) {
            return false;
        }
    }
    return true;
}

bool AutomationDriver::isTextShown(std::string_view text) const {
    // findByText can answer an unshown view when no shown one matches, so isShown turns that case
    // into false.
    auto found = findByText(text);
    return found && isShown(*found);
}

// Tries the front-most window first, converting the screen point into each window's coordinates;
// the first window whose hit test answers a view takes the point.
std::shared_ptr<View> AutomationDriver::hitAt(Point screenPoint) const {
    auto windows = Application::shared().shownWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Point local = (*it)->transformToScreen().inverted().apply(screenPoint);
        if (auto hit = (*it)->hitTest(local, nullptr)) {
            return hit;
        }
    }
    return nullptr;
}

// A touch that begins and ends at the same point with no move between; runUntilIdle then runs the
// work its handlers queued.
void AutomationDriver::sendTap(Point screenPoint) {
    auto touch = Touch::create(screenPoint);
    Application::shared().sendEvent(Event::touches({ touch }));
    touch->update(TouchPhase::ended, screenPoint);
    Application::shared().sendEvent(Event::touches({ touch }));
    runUntilIdle();
}

bool AutomationDriver::tap(const std::shared_ptr<View>& view) {
    assertMainThread();
    layOutWindows();
    if (!view) {
        return false;
    }
    Rect visible = visibleRect(*view);
    if (visible.isEmpty()) {
        return false;
    }
    // The centre of what shows, not of the whole frame, so a view partly off screen or clipped is
    // tapped on its visible part.
    Point centre = visible.center();
    auto hit = hitAt(centre);
    if (!hit) {
        return false;
    }
    // Hit testing answering the view or one of its subviews means the touch reaches it.
    bool reaches = hit == view || hit->isDescendantOfView(view.get());
    // A view that takes no touches of its own (a label, an image) passes them to what contains it; a
    // control that hit testing passes over (disabled) gets none.
    bool passesThrough = !dynamic_cast<Control*>(view.get()) && view->isDescendantOfView(hit.get());
    if (!reaches && !passesThrough) {
        return false;
    }
    sendTap(centre);
    return true;
}

void AutomationDriver::tapAt(Point screenPoint) {
    assertMainThread();
    layOutWindows();
    sendTap(screenPoint);
}

bool AutomationDriver::type(std::string_view text) {
    assertMainThread();
    // Only a first responder that implements TextInput takes text; otherwise nothing is sent and
    // the answer is false.
    auto responder = Responder::currentFirstResponder();
    auto* input = dynamic_cast<TextInput*>(responder.get());
    if (!input) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        // Splits on newlines: each piece between them is inserted and each newline presses return,
        // so "ab\ncd" inserts "ab", presses return, then inserts "cd"; "\n" alone presses return
        // once and inserts nothing.
        auto newline = text.find('\n', start);
        auto piece =
            text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        if (!piece.empty()) {
            input->insertText(std::string(piece));
        }
        if (newline == std::string_view::npos) {
            break;
        }
        input->returnKey();
        start = newline + 1;
    }
    runUntilIdle();
    return true;
}

void AutomationDriver::drag(const std::vector<Point>& screenPoints) {
    assertMainThread();
    // Fewer than two points describe no movement, so no event is sent.
    if (screenPoints.size() < 2) {
        return;
    }
    layOutWindows();
    auto& app = Application::shared();
    // One Touch object serves the whole gesture, so receivers see the same touch: it begins at the
    // first point, moves through each later one, and ends at the last with no extra move.
    auto touch = Touch::create(screenPoints.front());
    app.sendEvent(Event::touches({ touch }));
    for (std::size_t i = 1; i < screenPoints.size(); ++i) {
        // Each move on virtual time comes one step after the one before, so three points span 2/60
        // s of the clock.
        if (RunLoop::main().isVirtualTime()) {
            RunLoop::main().advance(kDragStep);
        }
        touch->update(TouchPhase::moved, screenPoints[i]);
        app.sendEvent(Event::touches({ touch }));
    }
    touch->update(TouchPhase::ended, screenPoints.back());
    app.sendEvent(Event::touches({ touch }));
    runUntilIdle();
}

void AutomationDriver::shake() {
    assertMainThread();
    auto& app = Application::shared();
    // A shake is a motion event, not a touch: a began and an ended phase with the shake subtype.
    app.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::began));
    app.sendEvent(Event::motion(EventSubtype::motionShake, MotionPhase::ended));
    runUntilIdle();
}

void AutomationDriver::openRecordingControl() {
    assertMainThread();
    BroadcastSheet::present();
    runUntilIdle();
}

void AutomationDriver::takeUserScreenshot() {
    assertMainThread();
    Application::shared().userDidTakeScreenshot();
    runUntilIdle();
}

void AutomationDriver::enterBackground() {
    assertMainThread();
    auto& app = Application::shared();
    // Observers see the application become inactive before it goes to the background, and come to
    // the foreground before it becomes active again.
    app.resignActive();
    app.enterBackground();
    runUntilIdle();
}

void AutomationDriver::enterForeground() {
    assertMainThread();
    auto& app = Application::shared();
    app.enterForeground();
    app.becomeActive();
    runUntilIdle();
}

void AutomationDriver::wait(TimeInterval seconds) {
    assertMainThread();
    auto& loop = RunLoop::main();
    // Virtual time jumps by the full amount, running what falls due; on a real clock the loop runs
    // with a condition that never holds, so it returns only at the limit. Negative seconds become
    // zero; 1.5 becomes 1500 ms.
    if (loop.isVirtualTime()) {
        loop.advance(seconds);
    } else {
        loop.runUntil([] { return false; },
                      std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000)));
    }
}

void AutomationDriver::runUntilIdle() {
    RunLoop::main().runUntilIdle();
}

bool AutomationDriver::settle(TimeInterval seconds) {
    assertMainThread();
    // Quiet at two looks in a row (a few milliseconds apart): a reply handed from a network thread to
    // the main queue is seen between them.
    constexpr int kQuietLooks = 2;
    // Counts consecutive quiet looks; a busy look resets it to zero, so one request ending just as
    // another starts is not taken for quiet.
    int quiet = 0;
    return RunLoop::main().runUntil(
        [&quiet] {
            // Busy while a request is in flight, the recorder is saving, or the global queue does
            // not report idle when polled with no wait.
            const bool busy = URLSession::requestsInFlight() > 0 || ScreenRecorder::shared().isSaving() ||
                              !DispatchQueue::waitUntilGlobalQueueIsIdle(0);
            quiet = busy ? 0 : quiet + 1;
            // runUntil answers whether this held before the limit; seconds of 2 give 2000 ms.
            return quiet >= kQuietLooks;
        },
        std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000)));
}

void AutomationDriver::raise(const std::string& name, const std::string& reason) {
    assertMainThread();
    // Posted rather than thrown here so that the exception leaves a run loop callback, as an
    // application bug's would, instead of unwinding into the caller.
    RunLoop::main().post([name, reason] { throw Exception(name, reason); });
    RunLoop::main().runUntilIdle();
}

std::optional<std::string> AutomationDriver::saveScreen(const std::filesystem::path& file) const {
    assertMainThread();
    layOutWindows();
    auto image = Application::shared().snapshotScreen();
    // A missing snapshot and a failed PNG encoding give the same message.
    auto png = image ? image->pngData() : std::nullopt;
    if (!png) {
        return "the screen could not be drawn";
    }
    std::error_code error;
    // A bare file name has no parent path, so it goes to the working directory and no folder is
    // made.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            return "cannot make the folder " + file.parent_path().string() + ": " + error.message();
        }
    }
    // Truncates any existing file. Checking the stream after close covers failing to open, to
    // write and to flush alike.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    out.close();
    if (!out) {
        return "cannot write " + file.string();
    }
    return std::nullopt;
}

}  // namespace platform
