#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "game/HighScoreFile.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
class TableView;
}  // namespace platform

namespace lumaro {

// The high-score screen: lists every saved result of the high-score file, read anew at each
// appearance, or a no-score label when there is none. Its view comes from "HSViewController"
// (phones) or "IpadHSViewController" (pads).
class HSViewController : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    static std::shared_ptr<HSViewController> create();

    std::string className() const override { return "HSViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotate() const override { return true; }

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   platform::IndexPath indexPath) override;
    platform::Float heightForRowAtIndexPath(platform::TableView& tableView,
                                            platform::IndexPath indexPath) override;

    void backToMenu(platform::Button& sender);

    // The results shown: the file's entries without placeholders, in the order of their keys.
    const std::vector<HighScoreEntry>& plistDict() const { return m_plistDict; }
    const std::vector<std::filesystem::path>& paths() const { return m_paths; }

    // Outlets (the view tree owns them).
    std::weak_ptr<platform::Label> name0, name1, name2, name3, name4;
    std::weak_ptr<platform::Label> score0, score1, score2, score3, score4;
    std::weak_ptr<platform::TableView> scoreTableView;
    std::weak_ptr<platform::Label> noScoreLabel;

protected:
    HSViewController() = default;

private:
    void fillLabelPairs();

    std::vector<std::filesystem::path> m_paths;
    std::vector<HighScoreEntry> m_plistDict;
};

}  // namespace lumaro
