/*
 * Runs the style picker as a paged carousel. viewDidLoad builds the pager, registers the device's
 * card nib, sizes it below a top margin and loads the style images and names. The pager then asks
 * this controller for the item count, the cells and the layout. Selecting a card pushes the game
 * board for that index. Names, thumbnails and cells are picked by index, so the two static lists
 * must stay the same length and order.
 */
#include "game/PaginationNewViewController.h"

#include <cstdio>

#include "game/DeviceIdiom.h"
#include "game/GameViewController.h"
#include "game/PaginationCollectionCell.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibCellRegistration.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/PagerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace lumaro {

namespace {

// The nib registered for cells and the identifier used to dequeue them must belong to the same
// device, or dequeuing finds no registration.
const char* cellNib() {
    return isPad() ? "IpadPaginationCollectionViewCell" : "PaginationCollectionCell";
}

const char* cellIdentifier() {
    return isPad() ? "ipadCellid" : "PaginationCollectionCell";
}

}  // namespace

std::shared_ptr<PaginationNewViewController> PaginationNewViewController::create() {
    return std::shared_ptr<PaginationNewViewController>(new PaginationNewViewController());
}

// The index order is the style index handed to the game board and must match thumbnailNames.
const std::vector<std::string>& PaginationNewViewController::styleNames() {
    static const std::vector<std::string> names { "Card Style",   "Animal Style",     "Emoji Style",
                                                  "Flags Style",  "Sea Animal Style", "Zodiac Style",
                                                  "Colour Style", "Shape Style" };
    return names;
}

const std::vector<std::string>& PaginationNewViewController::thumbnailNames() {
    static const std::vector<std::string> names { "GameType.6", "GameType.4", "GameType.8", "GameType.7",
                                                  "GameType.5", "GameType.1", "GameType.2", "GameType.3" };
    return names;
}

void PaginationNewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // addPagerView must run first: loadData and the frame below both dereference m_pagerView.
    addPagerView();
    loadData();
    const auto frame = view()->frame();
    const platform::Float top = isPad() ? 200 : 100;
    // Example: a 375 by 667 phone view gets the frame {0, 100, 375, 567}; pads leave 200 points
    // above.
    m_pagerView->setFrame({ 0, top, frame.size.width, frame.size.height - top });
    m_gameStyle.clear();
    for (const auto& name : thumbnailNames()) {
        // The images are filled in thumbnail order, so m_gameStyle[i] and m_gameName[i] describe
        // the same style.
        m_gameStyle.push_back(platform::Image::named(name));
    }
    m_gameName = styleNames();
}

void PaginationNewViewController::addPagerView() {
    auto pager = platform::PagerView::create();
    pager->setInfinite(false);
    // The same controller serves as both data source and delegate, cast to each interface.
    auto self = std::static_pointer_cast<PaginationNewViewController>(sharedController());
    pager->setDataSource(std::static_pointer_cast<platform::PagerViewDataSource>(self));
    pager->setDelegate(std::static_pointer_cast<platform::PagerViewDelegate>(self));
    // Without the mainView outlet the pager keeps its default frame until viewDidLoad sets one.
    if (auto area = mainView.lock()) {
        pager->setFrame(area->bounds());
    }
    pager->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                               platform::AutoresizingMask::flexibleHeight);
    auto nib = platform::Nib::load(cellNib());
    if (nib) {
        // A failed nib load or registration is only logged; the pager is still added to the view.
        if (auto error = platform::registerNib(*pager, nib.value, cellIdentifier())) {
            platform::log::line("Lumaro: " + error->description());
        }
    } else {
        platform::log::line("Lumaro: " + nib.error->description());
    }
    view()->addSubview(pager);
    m_pagerView = pager;
}

void PaginationNewViewController::loadData() {
    m_pagerView->reloadData();
}

void PaginationNewViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    if (m_pagerView) {
        m_pagerView->setBackgroundColor(platform::Color::blackColor());
    }
}

void PaginationNewViewController::cancelButton(platform::Button&) {
    if (auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

int PaginationNewViewController::numberOfItems(platform::PagerView&) {
    // The item count follows the number of loaded images, not the list of names.
    return static_cast<int>(m_gameStyle.size());
}

std::shared_ptr<platform::CollectionViewCell> PaginationNewViewController::cellForItemAt(
    platform::PagerView& pagerView,
    int index) {
    auto cell = pagerView.dequeueReusableCell(cellIdentifier(), index);
    auto card = std::dynamic_pointer_cast<PaginationCollectionCell>(cell);
    const auto at = static_cast<std::size_t>(index);
    // The bounds check and cast mean a cell of another type, or an index past the list, is
    // returned without content.
    if (card && at < m_gameStyle.size()) {
        if (auto image = card->imageView.lock()) {
            image->setImage(m_gameStyle[at]);
        }
        if (auto label = card->gameNameLable.lock()) {
            label->setText(m_gameName[at]);
        }
    }
    return cell;
}

platform::Size PaginationNewViewController::itemSize(platform::Size frame,
                                                     platform::UserInterfaceIdiom idiom,
                                                     double nativeHeight) {
    double heightFraction = 0.8;
    // The height is truncated to an integer before the comparison, so only a height of exactly
    // 2688 uses the 0.6 fraction.
    if (idiom == platform::UserInterfaceIdiom::Phone && static_cast<long long>(nativeHeight) == 2688) {
        heightFraction = 0.6;
    }
    // Example: a 375 by 567 carousel gives 225 by 453.6, or 225 by 340.2 on such a phone.
    return { frame.width * 0.6, frame.height * heightFraction };
}

platform::PagerViewLayout PaginationNewViewController::layoutFor(platform::PagerView& pagerView) {
    platform::PagerViewLayout layout;
    layout.itemSize = itemSize(pagerView.frame().size, platform::DeviceProfile::current().idiom,
                               platform::Screen::main().nativeBounds().size.height);
    // The spacing of 15 points lies between adjacent cards.
    layout.itemSpacing = 15;
    return layout;
}

void PaginationNewViewController::pagerViewDidScroll(platform::PagerView&, int fromIndex, int toIndex) {
    platform::log::line(std::to_string(fromIndex) + " ->  " + std::to_string(toIndex));
}

void PaginationNewViewController::didSelectItemAt(platform::PagerView&, int index) {
    auto board = platform::NibViewController::create<GameViewController>(isPad() ? "IpadGameViewController"
                                                                                 : "GameViewController");
    if (!board) {
        platform::log::line("Lumaro: " + board.error->description());
        return;
    }
    // The carousel index is passed on as the selected game, using the order of styleNames.
    board.value->setSelectGame(index);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(board.value, true);
    }
}

}  // namespace lumaro
