#pragma once

#include <functional>
#include <string_view>

#include "platform/foundation/RunLoop.h"

namespace platform {

class Layer;
class View;
enum class ViewAnimationOptions : unsigned;

// Runs View::animate: while an animation block runs it collects, for every view property that
// changes, the value shown just before; afterwards it adds one layer animation per property from that
// value to the new model value, and gathers their stops into the block's completion.
class ViewAnimator {
public:
    static void animate(TimeInterval duration,
                        TimeInterval delay,
                        ViewAnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool)> completion);

    // Whether an animation block is open on this thread.
    static bool isRecording();
    // Called by a layer of a view before an animatable property changes.
    static void willChange(Layer& layer, std::string_view keyPath);
    // Counts a running animation block that keeps touches away from `view` (or one that ended).
    static void blockInteraction(View& view, bool block);
};

}  // namespace platform
