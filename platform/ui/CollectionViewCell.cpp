/*
 * Gives each cell a 50 by 50 content view that layoutSubviews stretches over the cell's bounds.
 * create() adds the content view after construction, and the reuse and nib hooks do nothing here.
 */
#include "platform/ui/CollectionViewCell.h"

namespace platform {

std::shared_ptr<CollectionViewCell> CollectionViewCell::create(std::string reuseIdentifier) {
    auto cell = std::shared_ptr<CollectionViewCell>(new CollectionViewCell(std::move(reuseIdentifier)));
    cell->setUpCell();
    return cell;
}

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier)
    : View(Rect { 0, 0, 50, 50 }),
      m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(View::create({ 0, 0, 50, 50 })) {}

void CollectionViewCell::setUpCell() {
    // Checking for a superview keeps a second call from adding the content view again.
    if (!m_contentView->superview()) {
        addSubview(m_contentView);
    }
}

void CollectionViewCell::awakeFromNib() {}

void CollectionViewCell::prepareForReuse() {}

void CollectionViewCell::layoutSubviews() {
    m_contentView->setFrame(bounds());
}

}  // namespace platform
