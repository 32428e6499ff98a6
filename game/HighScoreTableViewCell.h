#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
}  // namespace platform

namespace lumaro {

// A row of the high-score screen: the date of a win and its number of turns.
class HighScoreTableViewCell : public platform::TableViewCell {
public:
    static std::shared_ptr<HighScoreTableViewCell> create();

    void awakeFromNib() override { TableViewCell::awakeFromNib(); }
    void setSelected(bool selected, bool animated) override {
        TableViewCell::setSelected(selected, animated);
    }

    std::weak_ptr<platform::Label> scorerName;
    std::weak_ptr<platform::Label> scroerScore;

protected:
    HighScoreTableViewCell() : TableViewCell({}) {}
};

}  // namespace lumaro
