#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform {

class TableView;

// What a table asks and tells its delegate (also its scroll view delegate).
class TableViewDelegate : public ScrollViewDelegate {
public:
    // The height of a row; the default is the table's rowHeight.
    virtual Float heightForRowAtIndexPath(TableView& tableView, IndexPath indexPath);
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}

protected:
    TableViewDelegate() = default;
};

}  // namespace platform
