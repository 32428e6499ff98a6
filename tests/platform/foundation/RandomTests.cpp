/*
 * Checks the process-wide random source. A seed must reproduce exactly the sequence of a
 * `std::mt19937` seeded with the same value. UUIDs must not follow that seed, and clearing the
 * source must bring back kernel-drawn values. Draws from several threads must together consume one
 * shared sequence. The fixture clears the source after each test, so a seed set here never carries
 * into other tests.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/Random.h"
#include "platform/foundation/UUID.h"

using platform::Random;

namespace {

// Pulls `count` values in a row through `Random::uniform32`, so two calls compare whole runs of
// the current source.
std::vector<std::uint32_t> draw(std::size_t count) {
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(Random::uniform32());
    }
    return values;
}

class RandomTest : public ::testing::Test {
protected:
    // Resetting to `nullptr` returns the shared source to its unseeded state for whatever test
    // runs next.
    void TearDown() override { Random::setSource(nullptr); }
};

}  // namespace

TEST_F(RandomTest, ASeedGivesTheSameFixedSequenceOnEveryRun) {
    Random::seed(7);
    auto first = draw(8);
    // The seeded source must match the standard Mersenne twister value for value, not merely be
    // repeatable.
    std::mt19937 reference(7);
    for (auto value : first) {
        EXPECT_EQ(value, static_cast<std::uint32_t>(reference()));
    }
    Random::seed(7);
    EXPECT_EQ(draw(8), first);
    Random::seed(8);
    EXPECT_NE(draw(8), first);
}

TEST_F(RandomTest, IdentifiersIgnoreTheSeedAndTheKernelReturnsWithoutOne) {
    Random::seed(7);
    auto seeded = draw(4);
    const auto a = platform::UUID::random();
    Random::seed(7);
    const auto b = platform::UUID::random();
    EXPECT_NE(a, b) << "a seed must never repeat identifiers";

    Random::setSource(nullptr);
    // The seeded run plus two unseeded runs; a set size of three means no two of the runs came out
    // equal.
    std::set<std::vector<std::uint32_t>> runs { seeded };
    runs.insert(draw(4));
    runs.insert(draw(4));
    EXPECT_EQ(runs.size(), 3U) << "without a seed the numbers come from the kernel";
}

TEST_F(RandomTest, DrawsFromManyThreadsKeepTheSequenceWhole) {
    Random::seed(11);
    std::vector<std::vector<std::uint32_t>> perThread(4);
    std::vector<std::thread> threads;
    threads.reserve(perThread.size());
    for (auto& values : perThread) {
        threads.emplace_back([&values] { values = draw(250); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::multiset<std::uint32_t> drawn;
    for (const auto& values : perThread) {
        drawn.insert(values.begin(), values.end());
    }
    Random::seed(11);
    auto expected = draw(1000);
    // Thread interleaving is arbitrary, so order is not compared; the multiset equality still
    // proves that the 1000 values are exactly the first 1000 of seed 11, none lost or drawn twice.
    EXPECT_EQ(drawn, std::multiset<std::uint32_t>(expected.begin(), expected.end()));
}
