#include "platform/media/TranscodeHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::TranscodeHandOff;

// Items that tell themselves apart: a picture by its time, a packet by its position.
TranscodeHandOff::Item pictureAt(std::int64_t n) {
    TranscodeHandOff::Item item { .picture = platform::libav::makeFrame() };
    item.picture->pts = n;
    return item;
}
TranscodeHandOff::Item packetAt(std::int64_t n) {
    TranscodeHandOff::Item item { .packet = platform::libav::makePacket() };
    item.packet->pos = n;
    return item;
}
std::int64_t numberOf(const TranscodeHandOff::Item& item) {
    return item.picture ? item.picture->pts : item.packet ? item.packet->pos : -1;
}

// The reader's items reach the taker in order, each once, with the reader waiting whenever three
// pictures wait; packets and group ends never wait; after the reader finishes, the waiting items still
// come out, then none.
TEST(TranscodeHandOff, KeepsTheReadersOrderAndHoldsAtMostItsCapacityOfPictures) {
    constexpr int kItems = 300;
    TranscodeHandOff handOff(3);
    std::atomic<int> picturesPushed { 0 };
    std::thread reader([&] {
        for (int n = 0; n < kItems; ++n) {
            bool picture = n % 3 != 0;
            ASSERT_TRUE(handOff.push(picture ? pictureAt(n)
                                     : n % 2 ? packetAt(n)
                                             : TranscodeHandOff::Item {}));
            picturesPushed += picture ? 1 : 0;
        }
        handOff.finish();
    });
    std::vector<std::int64_t> taken;
    int picturesTaken = 0;
    while (std::optional<TranscodeHandOff::Item> item = handOff.pop()) {
        picturesTaken += item->picture ? 1 : 0;
        // Pushed so far: those taken and at most three waiting.
        EXPECT_LE(picturesPushed.load(), picturesTaken + 3);
        taken.push_back(numberOf(*item));
    }
    reader.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kItems));
    for (int n = 0; n < kItems; ++n) {
        EXPECT_EQ(taken[n], n % 3 != 0 || n % 2 ? n : -1) << n;
    }
    EXPECT_FALSE(handOff.pop());

    TranscodeHandOff full(1);
    ASSERT_TRUE(full.push(pictureAt(0)));
    for (int n = 1; n < 10; ++n) {
        EXPECT_TRUE(full.push(packetAt(n)));  // returns at once
    }
}

// A taker that stops (an error, a cancel) releases a reader waiting for room, and every later push is
// refused at once, so the reader ends instead of waiting for ever.
TEST(TranscodeHandOff, StoppingReleasesAWaitingReaderAndRefusesMore) {
    TranscodeHandOff handOff(1);
    ASSERT_TRUE(handOff.push(pictureAt(0)));
    std::atomic<bool> refused { false };
    std::thread reader([&] { refused = !handOff.push(pictureAt(1)); });  // waits: the hand-off is full
    handOff.stop();
    reader.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(handOff.push(packetAt(2)));
    EXPECT_FALSE(handOff.pop());
}

}  // namespace
