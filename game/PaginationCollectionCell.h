#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace lumaro {

// A card of the style picker: the style's thumbnail, its name and a styled select button.
class PaginationCollectionCell : public platform::CollectionViewCell {
public:
    static std::shared_ptr<PaginationCollectionCell> create();

    // Styles the select button.
    void awakeFromNib() override;

    std::weak_ptr<platform::ImageView> imageView;
    std::weak_ptr<platform::Label> gameNameLable;
    std::weak_ptr<platform::Button> selectButton;

protected:
    PaginationCollectionCell() : CollectionViewCell({}) {}
};

}  // namespace lumaro
