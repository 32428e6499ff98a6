/*
 * Builds the style picker's card cell. Once loaded from its interface file, the cell gives its
 * select button a light grey fill, small rounded corners, a clear border and a soft grey shadow
 * below it.
 */
#include "game/PaginationCollectionCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

namespace lumaro {

std::shared_ptr<PaginationCollectionCell> PaginationCollectionCell::create() {
    auto cell = std::shared_ptr<PaginationCollectionCell>(new PaginationCollectionCell());
    cell->setUpCell();
    return cell;
}

void PaginationCollectionCell::awakeFromNib() {
    CollectionViewCell::awakeFromNib();
    // The outlet is weak; without a select button there is nothing to style.
    auto button = selectButton.lock();
    if (!button) {
        return;
    }
    // The 0 to 255 channel values are scaled into the 0 to 1 range the colour takes.
    const double grey = 192 / 255.0;
    const double shadow = 160 / 255.0;
    button->setBackgroundColor(platform::Color { grey, grey, grey, 1 });
    auto& layer = button->layer();
    layer->setCornerRadius(3);
    layer->setBorderWidth(2);
    layer->setBorderColor(platform::Color::clearColor());
    layer->setShadowColor(platform::Color { shadow, shadow, shadow, 1 });
    layer->setShadowOpacity(1.0);
    layer->setShadowRadius(1.0);
    layer->setShadowOffset({ 0, 3 });
}

}  // namespace lumaro
