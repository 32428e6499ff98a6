/*
 * Builds a high-score row through its protected constructor and runs setUpCell on it before
 * handing it out.
 */
#include "game/HighScoreTableViewCell.h"

#include "platform/ui/Label.h"

namespace lumaro {

std::shared_ptr<HighScoreTableViewCell> HighScoreTableViewCell::create() {
    auto cell = std::shared_ptr<HighScoreTableViewCell>(new HighScoreTableViewCell());
    cell->setUpCell();
    return cell;
}

}  // namespace lumaro
