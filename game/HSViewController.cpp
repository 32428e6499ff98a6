/*
 * Shows the high-score screen. On every appearance it rereads the high-score file, drops
 * placeholder entries, and then shows either a table of date and turn rows or the no-score label.
 * The controller is its own table delegate and data source: it serves rows from m_plistDict with
 * cells from a pad or phone nib registered under a matching identifier. Five fixed label pairs are
 * filled from the entries kept by the previous appearance.
 */
#include "game/HSViewController.h"

#include "game/DeviceIdiom.h"
#include "game/HighScoreTableViewCell.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Log.h"
#include "platform/system/StoreReviewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibCellRegistration.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace lumaro {

namespace {

// The pad nib name is spelled IpadHighScroreTableViewCell while its identifier is not; both
// strings must match their resources as they stand.
const char* cellNib() {
    return isPad() ? "IpadHighScroreTableViewCell" : "HighScoreTableViewCell";
}

const char* cellIdentifier() {
    return isPad() ? "IpadHighScoreTableViewCell" : "HighScoreTableViewCell";
}

}  // namespace

std::shared_ptr<HSViewController> HSViewController::create() {
    return std::shared_ptr<HSViewController>(new HSViewController());
}

void HSViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Asks for a review each time this screen's view is loaded.
    platform::StoreReviewController::requestReview();
}

void HSViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // m_paths is reset to the documents directory alone on each appearance.
    m_paths = { platform::AppContainer::documents() };
    const auto file = HighScoreFile::path();
    platform::log::line("plist location: " + file.string());
    // An empty optional, meaning the file could not be read, is treated below as no entries.
    auto entries = HighScoreFile::read();

    // Runs before m_plistDict is replaced, so on the first appearance every label is blank.
    fillLabelPairs();

    m_plistDict.clear();
    for (auto& entry : entries.value_or(std::vector<HighScoreEntry> {})) {
        // Entries whose date equals the file's placeholder are left out, so they neither count as
        // scores nor show as rows.
        if (entry.date != HighScoreFile::placeholder) {
            m_plistDict.push_back(std::move(entry));
        }
    }

    auto table = scoreTableView.lock();
    auto noScore = noScoreLabel.lock();
    if (!m_plistDict.empty()) {
        if (table) {
            table->setHidden(false);
        }
        if (noScore) {
            noScore->setHidden(true);
        }
        if (table) {
            // A failure to load or register the nib is only logged; cellForRowAtIndexPath creates
            // a plain cell whenever none is dequeued.
            auto nib = platform::Nib::load(cellNib());
            if (nib) {
                if (auto error = platform::registerNib(*table, nib.value, cellIdentifier())) {
                    platform::log::line("Lumaro: " + error->description());
                }
            } else {
                platform::log::line("Lumaro: " + nib.error->description());
            }
            // Delegate and data source are set on every appearance that has scores, then
            // reloadData reads the new list.
            auto self = std::static_pointer_cast<HSViewController>(sharedController());
            table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
            table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
            table->setTableFooterView(platform::View::create({ 0, 0, 0, 0 }));
            table->reloadData();
        }
    } else {
        if (noScore) {
            noScore->setHidden(false);
        }
        if (table) {
            table->setHidden(true);
        }
    }
    if (table) {
        table->layoutIfNeeded();
        // layoutIfNeeded comes first so contentSize reflects the reloaded rows; for example, five
        // 50-point rows give about 250 points, which fits a 300-point table without scrolling.
        table->setScrollEnabled(table->contentSize().height > table->frame().size.height);
    }
}

void HSViewController::fillLabelPairs() {
    // From the entries of the previous appearance: "Score0" into name0/score0, and so on.
    const std::weak_ptr<platform::Label>* names[] = { &name0, &name1, &name2, &name3, &name4 };
    const std::weak_ptr<platform::Label>* scores[] = { &score0, &score1, &score2, &score3, &score4 };
    for (int i = 0; i < 5; ++i) {
        const HighScoreEntry* found = nullptr;
        for (const auto& entry : m_plistDict) {
            // When keys repeat the last match wins; with no match both labels are blanked.
            if (entry.key == "Score" + std::to_string(i)) {
                found = &entry;
            }
        }
        if (auto label = names[i]->lock()) {
            label->setText(found ? found->date : std::string());
        }
        if (auto label = scores[i]->lock()) {
            label->setText(found ? found->turns : std::string());
        }
    }
}

void HSViewController::viewDidAppear(bool) {
    // Always passes true as the animated flag, whatever the caller gave.
    ViewController::viewDidAppear(true);
}

int HSViewController::numberOfRowsInSection(platform::TableView&, int) {
    return static_cast<int>(m_plistDict.size());
}

std::shared_ptr<platform::TableViewCell> HSViewController::cellForRowAtIndexPath(
    platform::TableView& tableView,
    platform::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCell(cellIdentifier());
    if (!cell) {
        cell = platform::TableViewCell::create(cellIdentifier());
    }
    // Rows show no selection highlight.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::none);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Only a HighScoreTableViewCell in range gets text; a plain fallback cell or an out-of-range
    // row is returned empty.
    if (auto scoreCell = std::dynamic_pointer_cast<HighScoreTableViewCell>(cell);
        scoreCell && row < m_plistDict.size()) {
        if (auto label = scoreCell->scorerName.lock()) {
            label->setText(m_plistDict[row].date);
        }
        if (auto label = scoreCell->scroerScore.lock()) {
            label->setText(m_plistDict[row].turns);
        }
    }
    return cell;
}

platform::Float HSViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) {
    // Pad rows are twice the phone height: 100 points against 50.
    return isPad() ? 100 : 50;
}

void HSViewController::backToMenu(platform::Button&) {
    // Pops this screen off the navigation stack; without a navigation controller the tap does
    // nothing.
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

}  // namespace lumaro
