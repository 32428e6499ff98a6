/*
 * Tests wholeHugePagesInside, which picks the huge-page-aligned span lying wholly inside a block,
 * and adviseHugePagesInside, which advises that span. The kernel's per-mapping flags are read from
 * /proc/self/smaps to see whether the advice landed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/HugePageAdvice.h"
#include "platform/foundation/HugePageBuffer.h"

using platform::HugePageBuffer;

namespace {

constexpr std::uintptr_t kHuge = HugePageBuffer::hugePageSize;

// The "VmFlags" line of the mapping of this process that holds `address`; empty when none does.
std::string flagsOfMappingAt(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        // Mapping header lines begin with "start-end" in hex. Each one decides whether the VmFlags
        // line that follows belongs to the mapping that holds `address`.
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= address && address < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

}  // namespace

TEST(HugePageAdvice, TheWholeHugePagesInsideABlock) {
    struct Case {
        const char* what;
        std::uintptr_t block;
        std::size_t size;
        std::uintptr_t begin;
        std::uintptr_t end;
    };
    const std::vector<Case> cases = {
        { "one whole huge page, on its boundaries", 4 * kHuge, kHuge, 4 * kHuge, 5 * kHuge },
        { "a byte short of a whole huge page", 4 * kHuge, kHuge - 1, 0, 0 },
        { "a byte past a boundary: the next one starts it", 4 * kHuge + 1, 3 * kHuge, 5 * kHuge, 7 * kHuge },
        { "ten megabytes 16 bytes into a page", 7 * kHuge + 16, std::size_t { 10 } << 20U, 8 * kHuge,
          12 * kHuge },
        { "two huge pages' worth across one boundary only", 4 * kHuge + 4096, 2 * kHuge - 8192, 0, 0 },
        { "empty", 4 * kHuge, 0, 0, 0 },
        { "at the end of the address space", UINTPTR_MAX - kHuge, kHuge, 0, 0 },
    };
    // The start rounds up and the end (block plus size) rounds down to huge-page boundaries:
    // 4*kHuge+1 with 3*kHuge bytes spans 5*kHuge to 7*kHuge. Empty spans are reported here as 0,
    // 0, and a block whose end passes the top of the address space gives none.
    for (const auto& c : cases) {
        const auto span = platform::wholeHugePagesInside(c.block, c.size);
        EXPECT_EQ(span.end > span.begin ? span.begin : 0, c.begin) << c.what;
        EXPECT_EQ(span.end > span.begin ? span.end : 0, c.end) << c.what;
    }
}

TEST(HugePageAdvice, AdvisesTheInsideOfALargeBlockAndKeepsItsContents) {
    std::vector<unsigned char> block(std::size_t { 10 } << 20U);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<unsigned char>(i * 131U);
    }
    const std::vector<unsigned char> contents = block;
    platform::adviseHugePagesInside(block.data(), block.size());
    // Advising must leave the bytes as they were.
    EXPECT_TRUE(block == contents);
    const auto span =
        platform::wholeHugePagesInside(reinterpret_cast<std::uintptr_t>(block.data()), block.size());
    ASSERT_GT(span.end, span.begin);
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    if (enabled) {  // a system without transparent huge pages refuses the advice
        // " hg" in VmFlags is the kernel's mark for memory advised to use huge pages.
        EXPECT_NE(flagsOfMappingAt(span.begin).find(" hg"), std::string::npos);
    }
    // Nothing below a huge page is advised: a small block's mapping keeps its flags.
    std::vector<unsigned char> small(4096);
    const std::string before = flagsOfMappingAt(reinterpret_cast<std::uintptr_t>(small.data()));
    // 4096 bytes cannot hold a whole huge page, so nothing is advised and the flags stay as
    // before.
    platform::adviseHugePagesInside(small.data(), small.size());
    EXPECT_EQ(flagsOfMappingAt(reinterpret_cast<std::uintptr_t>(small.data())), before);
}
