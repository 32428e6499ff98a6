#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

// One item of a collection (the carousel's cards): a content view that fills the cell and holds what
// the item shows. Subclasses override the hooks: awakeFromNib (after the cell was loaded from an
// interface file), prepareForReuse (before the collection hands the cell out again) and setSelected.
class CollectionViewCell : public View {
public:
    static std::shared_ptr<CollectionViewCell> create(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }
    const std::shared_ptr<View>& contentView() const { return m_contentView; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }

    virtual void awakeFromNib();
    virtual void prepareForReuse();

    void layoutSubviews() override;

protected:
    explicit CollectionViewCell(std::string reuseIdentifier);
    // Adds the content view; create() calls it, as must the factories of subclasses.
    void setUpCell();

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    bool m_selected { false };
};

}  // namespace platform
