/*
 * Records animatable layer changes made inside a block and turns them into layer animations when
 * the block closes. animate pushes a Block onto a main-thread stack and runs the caller's closure;
 * during it, layers call willChange, which notes each layer and key path's on-screen value once.
 * The block is then popped. For each noted change whose model value now differs, animate builds
 * one BasicAnimation from the old shown value to the new one. All of these report to one shared
 * Group, which lifts the touch blocking and runs the completion when the last one stops; with
 * nothing to animate, the completion is posted to the main run loop instead.
 */
#include "platform/ui/ViewAnimator.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// One property of one layer touched in the block. shownBefore is the presentation value seen at
// the first willChange and becomes the start of the animation; the layer is weak, so an open block
// does not keep a layer alive.
struct Change {
    std::weak_ptr<Layer> layer;
    std::string keyPath;
    AnimationValue shownBefore;
};

struct Block {
    std::vector<Change> changes;
};

// The open animation blocks, innermost last. Interface work runs on the main thread only.
std::vector<Block>& openBlocks() {
    // A stack: a nested animate call pushes its own block, so willChange records into the
    // innermost open block only.
    static std::vector<Block> blocks;
    return blocks;
}

// The completion of one animation block: runs once every animation it started has stopped.
struct Group {
    std::function<void(bool)> completion;
    int pending { 0 };
    bool allFinished { true };
    std::vector<std::weak_ptr<View>> blockedViews;

    // Each started animation calls this once. Example: three animations, one interrupted: pending
    // goes 3, 2, 1, 0, allFinished turns false, and the completion gets false after the third
    // call.
    void stopped(bool finished) {
        allFinished = allFinished && finished;
        if (--pending > 0) {
            return;
        }
        for (const auto& weak : blockedViews) {
            if (auto view = weak.lock()) {
                ViewAnimator::blockInteraction(*view, false);
            }
        }
        blockedViews.clear();
        if (completion) {
            // Moved out before the call, so the completion runs at most once.
            auto run = std::move(completion);
            run(allFinished);
        }
    }
};

TimingFunction curveFor(ViewAnimationOptions options) {
    // Only bits 16 and 17 of the options select the curve; a value matching none of the three
    // cases gives ease-in-ease-out.
    switch (static_cast<unsigned>(options) & (3U << 16)) {
        case static_cast<unsigned>(ViewAnimationOptions::curveEaseIn):
            return TimingFunction::easeIn();
        case static_cast<unsigned>(ViewAnimationOptions::curveEaseOut):
            return TimingFunction::easeOut();
        case static_cast<unsigned>(ViewAnimationOptions::curveLinear):
            return TimingFunction::linear();
        default:
            return TimingFunction::easeInEaseOut();
    }
}

}  // namespace

void ViewAnimator::blockInteraction(View& view, bool block) {
    // A counter, not a flag: overlapping blocks on one view each add one, and each true must be
    // matched by exactly one false.
    view.m_interactionBlockingAnimations += block ? 1 : -1;
}

bool ViewAnimator::isRecording() {
    return !openBlocks().empty();
}

void ViewAnimator::willChange(Layer& layer, std::string_view keyPath) {
    // Requires an open block (isRecording()); back() on an empty stack is undefined.
    auto& block = openBlocks().back();
    for (const auto& change : block.changes) {
        if (change.keyPath == keyPath && change.layer.lock().get() == &layer) {
            return;  // the value shown before the block is already known
        }
    }
    // The presentation value, not the model value, so a property caught mid-animation animates on
    // from what is on screen. A key path with no presentation value is not recorded and changes
    // without animation.
    auto shown = layer.presentation().value(keyPath);
    if (!shown) {
        return;
    }
    block.changes.push_back({ layer.weak_from_this(), std::string(keyPath), *shown });
}

void ViewAnimator::animate(TimeInterval duration,
                           TimeInterval delay,
                           ViewAnimationOptions options,
                           const std::function<void()>& animations,
                           std::function<void(bool)> completion) {
    assertMainThread();
    openBlocks().emplace_back();
    if (animations) {
        animations();
    }
    // Moved out and popped before any animation is built, so this block takes no further changes.
    Block block = std::move(openBlocks().back());
    openBlocks().pop_back();

    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    bool blocksInteraction = (static_cast<unsigned>(options) &
                              static_cast<unsigned>(ViewAnimationOptions::allowUserInteraction)) == 0;
    TimeInterval now = RunLoop::main().now();
    std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<BasicAnimation>>> started;
    if (duration > 0) {
        for (const auto& change : block.changes) {
            auto layer = change.layer.lock();
            // Layers that are already gone, or that back no view, are skipped.
            if (!layer || layer->m_view == nullptr) {
                continue;
            }
            auto target = layer->model().value(change.keyPath);
            // No animation when the model has no value or ends where it was shown, e.g. set to 1
            // and back to 0 inside the block.
            if (!target || *target == change.shownBefore) {
                continue;
            }
            auto animation = BasicAnimation::create(change.keyPath);
            animation->setFromValue(change.shownBefore);
            animation->setToValue(*target);
            animation->setDuration(duration);
            animation->setBeginTime(now + std::max(0.0, delay));
            animation->setTimingFunction(curveFor(options));
            // During the delay the old value stays on screen.
            animation->setFillMode(FillMode::backwards);
            // The layer's copy of the animation reports to the group, which it keeps alive.
            animation->setDidStop([group](bool finished) { group->stopped(finished); });
            ++group->pending;
            // One increment and one blockedViews entry per animation, so a view with two animated
            // layers is counted twice and released twice when the group ends.
            if (blocksInteraction) {
                // A view not owned by a shared_ptr locks to null and is not blocked.
                auto owner = std::static_pointer_cast<View>(layer->m_view->weak_from_this().lock());
                if (owner) {
                    blockInteraction(*owner, true);
                    group->blockedViews.push_back(owner);
                }
            }
            started.emplace_back(layer, animation);
        }
    }
    if (started.empty()) {
        // Nothing moves: the completion still comes later, from the main run loop.
        if (group->completion) {
            RunLoop::main().post([group] {
                auto run = std::move(group->completion);
                run(true);
            });
        }
        return;
    }
    // Added last, so that a replaced animation of this same block cannot end the group early.
    for (auto& [layer, animation] : started) {
        layer->addAnimation(animation, animation->keyPath());
    }
}

}  // namespace platform
