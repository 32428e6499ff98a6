#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Activity.h"
#include "platform/system/ActivityItem.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Button;

// The share sheet: a view controller that offers activities for a list of items (texts and URLs).
//
// It lists the application's own activities, then those of the platform's that are not excluded
// and make sense on a desktop with these items: "Copy" (the items as lines of text, to the
// pasteboard), "Save to File" (the items, one per line, to a new text file in the container's
// Documents folder, named with the date) and "Open Link" (the first http or https URL among the
// items, through the application's URL opening); then "Cancel". Choosing an entry performs it and
// dismisses the sheet; the completion handler then learns what was chosen and whether it completed.
//
// Presented as a sheet on phones; on pads its presentation style is popover, so that the presenter
// anchors it through popoverPresentationController() before presenting.
class ActivityViewController : public ViewController {
public:
    // The activity chosen (none: cancelled), whether it completed, and what went wrong if it failed.
    using CompletionWithItemsHandler = std::function<
        void(std::optional<std::string> activityType, bool completed, std::optional<std::string> error)>;

    static std::shared_ptr<ActivityViewController> create(
        std::vector<ActivityItem> items,
        std::vector<std::shared_ptr<Activity>> applicationActivities = {});

    const std::vector<ActivityItem>& activityItems() const { return m_items; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_excluded; }
    void setExcludedActivityTypes(std::vector<std::string> types);
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) {
        m_completion = std::move(handler);
    }

    // The activities the sheet offers, in the order shown.
    std::vector<std::string> availableActivityTypes() const;
    std::string titleForActivityType(const std::string& type) const;
    // The entry buttons, in the order shown, "Cancel" last (after the view loaded).
    const std::vector<std::shared_ptr<Button>>& entryButtons() const { return m_buttons; }

    // What choosing an entry does. An activity that is not offered is refused (answers false).
    bool performActivity(const std::string& type);
    void cancel();

    // The file that "Save to File" wrote last.
    const std::optional<std::filesystem::path>& savedFile() const { return m_savedFile; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::string className() const override { return "ActivityViewController"; }

private:
    ActivityViewController(std::vector<ActivityItem> items,
                           std::vector<std::shared_ptr<Activity>> activities);

    bool isExcluded(const std::string& type) const;
    std::optional<std::string> firstWebLink() const;
    // Performs a platform activity; answers an error message when it failed.
    std::optional<std::string> performPlatformActivity(const std::string& type);
    std::optional<std::string> saveToFile();
    void finish(std::optional<std::string> type, bool completed, std::optional<std::string> error);
    void rebuildEntries();

    std::vector<ActivityItem> m_items;
    std::vector<std::shared_ptr<Activity>> m_applicationActivities;
    std::vector<std::string> m_excluded;
    CompletionWithItemsHandler m_completion;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::optional<std::filesystem::path> m_savedFile;
    bool m_finished { false };
};

}  // namespace platform
