#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/ui/PagerViewDataSource.h"
#include "platform/ui/PagerViewDelegate.h"
#include "platform/ui/PagerViewLayout.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Image;
class PagerView;
class View;
}  // namespace platform

namespace lumaro {

// The style picker: a horizontally paged carousel of the eight card styles; selecting one opens the
// board with that style. It is the scene "PaginationNewViewController" of the storyboard
// "scrollPage" (phones) or "IpadScrollPage" (pads).
class PaginationNewViewController : public platform::ViewController,
                                    public platform::PagerViewDataSource,
                                    public platform::PagerViewDelegate {
public:
    static std::shared_ptr<PaginationNewViewController> create();

    std::string className() const override { return "PaginationNewViewController"; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void addPagerView();
    void loadData();
    void cancelButton(platform::Button& sender);

    int numberOfItems(platform::PagerView& pagerView) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(platform::PagerView& pagerView,
                                                                int index) override;
    platform::PagerViewLayout layoutFor(platform::PagerView& pagerView) override;
    void pagerViewDidScroll(platform::PagerView& pagerView, int fromIndex, int toIndex) override;
    void didSelectItemAt(platform::PagerView& pagerView, int index) override;

    // The carousel's items for a carousel of `frame` size: 0.6 of its width by 0.8 of its height,
    // or 0.6 of its height on a phone whose native screen height is 2688 pixels.
    static platform::Size itemSize(platform::Size frame,
                                   platform::UserInterfaceIdiom idiom,
                                   double nativeHeight);

    // The style names and thumbnails by style index.
    static const std::vector<std::string>& styleNames();
    static const std::vector<std::string>& thumbnailNames();

    const std::shared_ptr<platform::PagerView>& pagerView() const { return m_pagerView; }
    const std::vector<std::shared_ptr<platform::Image>>& gameStyle() const { return m_gameStyle; }
    const std::vector<std::string>& gameName() const { return m_gameName; }

    // Outlet: the area whose bounds give the carousel its first frame.
    std::weak_ptr<platform::View> mainView;

protected:
    PaginationNewViewController() = default;

private:
    std::shared_ptr<platform::PagerView> m_pagerView;
    std::vector<std::shared_ptr<platform::Image>> m_gameStyle;
    std::vector<std::string> m_gameName;
};

}  // namespace lumaro
