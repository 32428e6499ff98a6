/*
 * Lets a table or carousel build its cells from a nib by registering a factory under a reuse
 * identifier. check() vets the nib once, at registration, so a wrong nib shows up as an
 * InterfaceError then and not at dequeue time. Each factory captures the nib's shared pointer,
 * keeping the nib alive as long as the factory, and calls makeCell(), which instantiates without
 * an owner and downcasts the root.
 */
#include "platform/ui/NibCellRegistration.h"

#include "platform/foundation/Log.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/PagerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

namespace {

std::optional<InterfaceError> check(const std::shared_ptr<const Nib>& nib, unsigned kind) {
    if (!nib) {
        return InterfaceError { "(no nib)", 0, "no nib to register" };
    }
    if (!nib->rootType().is(kind)) {
        return InterfaceError { nib->fileName(), 0,
                                "the root is a " + nib->rootType().name + ", not a " +
                                    InterfaceType::kindName(kind) };
    }
    // An owned file would need an owner at instantiate(), and a cell factory has none to give; the
    // error points at the owner line.
    if (nib->hasOwner()) {
        return InterfaceError { nib->fileName(), nib->ownerLine(),
                                "a cell's nib has no owner: its outlets connect to the cell itself" };
    }
    return std::nullopt;
}

// A new cell from the nib; none (after a log line naming the file and the line) when the nib could
// not make one, which the table then reports.
template <typename Cell>
std::shared_ptr<Cell> makeCell(const Nib& nib) {
    auto made = nib.instantiate();
    if (!made) {
        log::line(made.error->description());
        return nullptr;
    }
    // Null when the root is not a Cell, though check() already demanded the matching kind.
    return std::dynamic_pointer_cast<Cell>(made.value);
}

}  // namespace

std::optional<InterfaceError> registerNib(TableView& table,
                                          const std::shared_ptr<const Nib>& nib,
                                          const std::string& reuseIdentifier) {
    if (auto error = check(nib, InterfaceType::tableViewCell)) {
        return error;
    }
    table.registerCell(reuseIdentifier, [nib] { return makeCell<TableViewCell>(*nib); });
    return std::nullopt;
}

std::optional<InterfaceError> registerNib(PagerView& pager,
                                          const std::shared_ptr<const Nib>& nib,
                                          const std::string& reuseIdentifier) {
    if (auto error = check(nib, InterfaceType::collectionViewCell)) {
        return error;
    }
    pager.registerCell(reuseIdentifier, [nib] { return makeCell<CollectionViewCell>(*nib); });
    return std::nullopt;
}

}  // namespace platform
