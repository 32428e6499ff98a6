#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/InterfaceError.h"
#include "platform/ui/Nib.h"

namespace platform {

class PagerView;
class TableView;

// Cells from interface files (the platform's registerNib:forCellReuseIdentifier:): the table or
// carousel makes each new cell of `reuseIdentifier` by instantiating `nib`, whose root must be a
// cell of the right kind and which has no owner (the cell's own outlets connect to the cell, which
// then gets awakeFromNib). An error when the nib cannot serve.
std::optional<InterfaceError> registerNib(TableView& table,
                                          const std::shared_ptr<const Nib>& nib,
                                          const std::string& reuseIdentifier);
std::optional<InterfaceError> registerNib(PagerView& pager,
                                          const std::shared_ptr<const Nib>& nib,
                                          const std::string& reuseIdentifier);

}  // namespace platform
