#include "platform/media/TranscodeHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::TranscodeHandOff;

// A sound packet whose position tells it apart.
TranscodeHandOff::Item soundAt(std::int64_t position) {
    TranscodeHandOff::Item item { .sound = platform::libav::makePacket() };
    item.sound->pos = position;
    return item;
}

// The reader's items reach the encoder in order, each once, with the reader waiting whenever the
// hand-off is full; after the reader finishes, the waiting items still come out, then none.
TEST(TranscodeHandOff, KeepsTheReadersOrderAndHoldsAtMostItsCapacity) {
    constexpr int kItems = 200;
    TranscodeHandOff handOff(3);
    std::atomic<int> pushed { 0 };
    std::thread reader([&] {
        for (int n = 0; n < kItems; ++n) {
            ASSERT_TRUE(handOff.push(soundAt(n)));
            ++pushed;
        }
        handOff.finish();
    });
    std::vector<std::int64_t> taken;
    while (std::optional<TranscodeHandOff::Item> item = handOff.pop()) {
        ASSERT_TRUE(item->sound);
        EXPECT_FALSE(item->picture);
        // Pushed so far: those taken, this one, and at most three waiting.
        EXPECT_LE(pushed.load(), static_cast<int>(taken.size()) + 1 + 3);
        taken.push_back(item->sound->pos);
    }
    reader.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kItems));
    for (int n = 0; n < kItems; ++n) {
        EXPECT_EQ(taken[n], n);
    }
    EXPECT_FALSE(handOff.pop());
}

// An encoder that stops (an error, a cancel) releases a reader waiting for room, and every later
// push is refused at once, so the reader ends instead of waiting for ever.
TEST(TranscodeHandOff, StoppingReleasesAWaitingReaderAndRefusesMore) {
    TranscodeHandOff handOff(1);
    ASSERT_TRUE(handOff.push(soundAt(0)));
    std::atomic<bool> refused { false };
    std::thread reader([&] { refused = !handOff.push(soundAt(1)); });  // waits: the hand-off is full
    handOff.stop();
    reader.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(handOff.push(soundAt(2)));
    EXPECT_FALSE(handOff.pop());
}

}  // namespace
