#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorViewStyle { medium, large };

// The spinning wheel of spokes that says "busy". While animating, the bright spoke steps round the
// wheel once a second on the main run loop's clock (twelve steps); with hidesWhenStopped (the
// default) the view is hidden whenever it is not animating. The wheel is sized by its style (20 or
// 37 points) and centred in the bounds.
class ActivityIndicatorView : public View {
public:
    static constexpr int spokeCount = 12;
    static constexpr TimeInterval revolution = 1.0;

    static std::shared_ptr<ActivityIndicatorView> create(
        ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::medium);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorViewStyle style);
    const Color& color() const { return m_color; }
    void setColor(const Color& color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // Which spoke is brightest now (0 to 11), from the run loop's clock.
    int currentStep() const;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& dirtyRect) override;

protected:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);

private:
    Float wheelDiameter() const;
    void scheduleStep();

    ActivityIndicatorViewStyle m_style;
    Color m_color { Color::rgba(0.47, 0.47, 0.5, 1) };
    bool m_hidesWhenStopped { true };
    bool m_animating { false };
    TimeInterval m_startTime { 0 };
    std::optional<RunLoop::TimerId> m_timer;
};

}  // namespace platform
