/*
 * Builds and runs the share sheet. availableActivityTypes decides what is offered: the
 * application's activities that are not excluded and accept the items, then Copy and Save to File
 * when there is at least one item, then Open Link when a web URL is among the items.
 * rebuildEntries turns that list into one button per entry, plus a bold Cancel at the end. Each
 * button calls performActivity or cancel, which run the chosen activity and hand the outcome to
 * finish. finish marks the sheet finished, so later choices are refused, and reports to the
 * completion handler after the dismissal. viewWillAppear clears that mark and rebuilds the
 * entries, so a sheet that is presented again works again.
 */
#include "platform/system/ActivityViewController.h"

#include <algorithm>
#include <fstream>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Pasteboard.h"
#include "platform/system/ActivityType.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {

// Width of the sheet's content; the root view also starts at this width before autoresizing
// stretches it.
constexpr Float kSheetWidth = 320;
// Height of every entry row. With the 56-point header, three offered types plus Cancel give a
// preferred height of 56 + 4 × 50 = 256.
constexpr Float kRowHeight = 50;
constexpr Float kHeaderHeight = 56;

// Ends every item with a line feed, so a text and a URL give "text\nURL\n". Save to File writes
// this as it is, and Copy drops the final line feed.
std::string allItemsAsLines(const std::vector<ActivityItem>& items) {
    std::string text;
    for (const auto& item : items) {
        text += activityItemText(item);
        text += '\n';
    }
    return text;
}

}  // namespace

// The constructor is private, so every sheet is made here and owned by a shared_ptr.
std::shared_ptr<ActivityViewController> ActivityViewController::create(
    std::vector<ActivityItem> items,
    std::vector<std::shared_ptr<Activity>> applicationActivities) {
    return std::shared_ptr<ActivityViewController>(
        new ActivityViewController(std::move(items), std::move(applicationActivities)));
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items,
                                               std::vector<std::shared_ptr<Activity>> activities)
    : m_items(std::move(items)), m_applicationActivities(std::move(activities)) {
    // The platform shows its share sheet as a popover on pads, as a sheet elsewhere.
    if (DeviceProfile::current().idiom == UserInterfaceIdiom::Pad) {
        setModalPresentationStyle(ModalPresentationStyle::popover);
    }
}

// A loaded sheet rebuilds its buttons at once so they match the new exclusions; an unloaded one
// picks them up in loadView.
void ActivityViewController::setExcludedActivityTypes(std::vector<std::string> types) {
    m_excluded = std::move(types);
    if (isViewLoaded()) {
        rebuildEntries();
    }
}

// Exact string comparison with a linear search; duplicate entries do no harm.
bool ActivityViewController::isExcluded(const std::string& type) const {
    return std::find(m_excluded.begin(), m_excluded.end(), type) != m_excluded.end();
}

// Only URL items count, and only http or https ones; a text item that looks like a link is
// ignored.
std::optional<std::string> ActivityViewController::firstWebLink() const {
    for (const auto& item : m_items) {
        if (const auto* url = std::get_if<URL>(&item); url != nullptr && url->isHTTP()) {
            return url->absoluteString();
        }
    }
    return std::nullopt;
}

// Application activities come first, in the order given. Null entries are skipped, and each
// activity must be neither excluded nor unwilling to take the items. The default canPerform
// refuses an empty list, so an empty sheet offers only activities that override it.
std::vector<std::string> ActivityViewController::availableActivityTypes() const {
    std::vector<std::string> types;
    for (const auto& activity : m_applicationActivities) {
        if (activity && !isExcluded(activity->activityType()) && activity->canPerform(m_items)) {
            types.push_back(activity->activityType());
        }
    }
    // Every platform activity needs at least one item. This also guarantees that the Copy text
    // ends in a line feed that performPlatformActivity can drop.
    if (m_items.empty()) {
        return types;
    }
    for (const char* type : { ActivityType::copyToPasteboard, ActivityType::saveToFile }) {
        if (!isExcluded(type)) {
            types.emplace_back(type);
        }
    }
    // Open Link is offered only when a web link exists. performPlatformActivity relies on this
    // when it dereferences firstWebLink without checking.
    if (!isExcluded(ActivityType::openLink) && firstWebLink()) {
        types.emplace_back(ActivityType::openLink);
    }
    return types;
}

// An application activity's title wins, even for a type name the platform also uses; an unknown
// type is shown as its raw identifier.
std::string ActivityViewController::titleForActivityType(const std::string& type) const {
    for (const auto& activity : m_applicationActivities) {
        if (activity && activity->activityType() == type) {
            return activity->activityTitle();
        }
    }
    if (type == ActivityType::copyToPasteboard) {
        return "Copy";
    }
    if (type == ActivityType::saveToFile) {
        return "Save to File";
    }
    if (type == ActivityType::openLink) {
        return "Open Link";
    }
    return type;
}

// ---- Performing

bool ActivityViewController::performActivity(const std::string& type) {
    assertMainThread();
    // The offered list is recomputed, so a type that is excluded, cannot perform or is unknown is
    // refused even when called directly, and so is any choice after the sheet has finished.
    auto offered = availableActivityTypes();
    if (m_finished || std::find(offered.begin(), offered.end(), type) == offered.end()) {
        return false;
    }
    // An application activity takes precedence over a platform one with the same type. Its perform
    // result becomes "completed", with no error.
    for (const auto& activity : m_applicationActivities) {
        if (activity && activity->activityType() == type) {
            bool completed = activity->perform(m_items);
            finish(type, completed, std::nullopt);
            return true;
        }
    }
    // Here no error message means completed; a message means failed, and it is passed on to the
    // handler.
    auto error = performPlatformActivity(type);
    finish(type, !error, error);
    return true;
}

// Reports no activity and not completed. After finish it does nothing, so the handler hears only
// one outcome.
void ActivityViewController::cancel() {
    assertMainThread();
    if (!m_finished) {
        finish(std::nullopt, false, std::nullopt);
    }
}

// Called only for offered types, so there is at least one item and, for Open Link, a web link.
std::optional<std::string> ActivityViewController::performPlatformActivity(const std::string& type) {
    if (type == ActivityType::copyToPasteboard) {
        std::string text = allItemsAsLines(m_items);
        text.pop_back();  // the last line feed is not part of what was copied
        Pasteboard::general().setString(text);
        return std::nullopt;
    }
    if (type == ActivityType::saveToFile) {
        return saveToFile();
    }
    if (type == ActivityType::openLink) {
        Application::shared().openURL(*firstWebLink());
        return std::nullopt;
    }
    // Any other type ends as an error message, so finish reports it as not completed.
    return "unknown activity " + type;
}

// The stem is "Shared " followed by the formatted current date and time. If "stem.txt" exists, it
// tries "stem 2.txt", then "stem 3.txt", and so on until a name is free.
std::optional<std::string> ActivityViewController::saveToFile() {
    DateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd 'at' HH.mm.ss");
    std::string stem = "Shared " + formatter.stringFromDate(Date::now());
    auto folder = AppContainer::documents();
    auto file = folder / (stem + ".txt");
    std::error_code error;
    // With an error_code, exists answers false when it cannot check, so the loop stops and the
    // write is tried under that name.
    for (int n = 2; std::filesystem::exists(file, error); ++n) {
        file = folder / (stem + " " + std::to_string(n) + ".txt");
    }
    {
        // Binary mode writes the line feeds unchanged, and trunc empties any file that appeared
        // under this name in the meantime.
        std::ofstream out(file, std::ios::binary | std::ios::out | std::ios::trunc);
        out << allItemsAsLines(m_items);
        out.close();
        // The stream is checked after close, so a failed final flush also counts. The partial file
        // is removed and m_savedFile keeps its previous value.
        if (!out) {
            log::linef("Save to File: %s could not be written", file.c_str());
            std::filesystem::remove(file, error);
            return "could not write " + file.string();
        }
    }
    // Recorded only on success, and only after the write is complete.
    m_savedFile = file;
    log::linef("Save to File: the shared items were written to %s", file.c_str());
    return std::nullopt;
}

void ActivityViewController::finish(std::optional<std::string> type,
                                    bool completed,
                                    std::optional<std::string> error) {
    // Set before the handler runs, so a handler that calls performActivity or cancel is refused.
    m_finished = true;
    auto handler = m_completion;
    // The closure holds its own copies of the handler, type and error, so it needs nothing from
    // the controller when the dismissal ends.
    auto report = [handler, type = std::move(type), completed, error = std::move(error)] {
        if (handler) {
            handler(type, completed, error);
        }
    };
    // A sheet that was never presented reports at once, since there is nothing to dismiss.
    if (presentingViewController()) {
        // The sheet goes away first; the handler learns the outcome once it is gone.
        dismiss(true, std::move(report));
    } else {
        report();
    }
}

// ---- View

void ActivityViewController::loadView() {
    // Only the header's height at first; rebuildEntries sets the real preferred size once the rows
    // are known.
    auto root = View::create({ 0, 0, kSheetWidth, kHeaderHeight });
    root->setBackgroundColor(Color::white(0.96));
    root->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    setView(root);
    rebuildEntries();
}

void ActivityViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Re-presenting clears the finished mark and rebuilds, so the entries reflect the current
    // items, activities and exclusions.
    m_finished = false;
    rebuildEntries();
}

void ActivityViewController::rebuildEntries() {
    // Before the view has loaded there is nothing to rebuild; loadView calls this again later.
    auto root = viewIfLoaded();
    if (!root) {
        return;
    }
    for (const auto& button : m_buttons) {
        button->removeFromSuperview();
    }
    m_buttons.clear();
    // Iterates over a copy of the subview list, because each removal changes the live list; this
    // clears the header and the separator lines.
    for (const auto& subview : std::vector<std::shared_ptr<View>>(root->subviews())) {
        subview->removeFromSuperview();
    }
    // Uses the current width, so a rebuild after a resize lays the rows out to fit.
    Float width = root->bounds().width();

    auto header = Label::create({ 16, 12, width - 32, 32 });
    // The header shows the first item's text, or "Share" when there are no items.
    header->setText(m_items.empty() ? std::string("Share") : activityItemText(m_items.front()));
    header->setFont(Font::systemFont(13));
    header->setTextColor(Color::darkGrayColor());
    header->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    root->addSubview(header);

    auto types = availableActivityTypes();
    Float y = kHeaderHeight;
    // y is captured by reference and moves down one row per entry. Each row gets a 1-point
    // separator at its top, added beneath the button.
    auto addEntry = [&](const std::string& title, std::function<void(ActivityViewController&)> action,
                        bool bold) {
        auto button = Button::create(ButtonType::system, { 0, y, width, kRowHeight });
        button->setTitle(title);
        button->titleLabel()->setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->setAutoresizingMask(AutoresizingMask::flexibleWidth);
        // The target is this controller, so the cast in the action is to its own class.
        button->addTarget(sharedController(), ControlEvent::touchUpInside,
                          [action = std::move(action)](ViewController& sheet, Control&) {
                              action(static_cast<ActivityViewController&>(sheet));
                          });
        auto line = View::create({ 0, y, width, 1 });
        line->setBackgroundColor(Color::white(0.85));
        line->setAutoresizingMask(AutoresizingMask::flexibleWidth);
        root->addSubview(line);
        root->addSubview(button);
        m_buttons.push_back(button);
        y += kRowHeight;
    };
    for (const auto& type : types) {
        addEntry(
            titleForActivityType(type),
            [type](ActivityViewController& sheet) { sheet.performActivity(type); }, false);
    }
    // Cancel is always last and bold, and it appears even when nothing else is offered.
    addEntry(
        "Cancel", [](ActivityViewController& sheet) { sheet.cancel(); }, true);
    // y now equals the header plus every row, so the preferred height fits all entries exactly.
    setPreferredContentSize({ kSheetWidth, y });
}

}  // namespace platform
