#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace platform {

// Recognizes a tap: one finger that lands on the view and lifts inside it without moving further
// than allowableMovement points.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create(Action action = {});

    static constexpr Float allowableMovement = 10;

protected:
    explicit TapGestureRecognizer(Action action);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    bool movedTooFar(const TouchSet& touches) const;

    Point m_start;
};

}  // namespace platform
