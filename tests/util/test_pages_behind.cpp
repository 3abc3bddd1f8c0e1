#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#include "util/KVPagesBehind.h"

namespace {
constexpr std::size_t kMB = std::size_t(1) << 20;

// Where the pages from `from` (on a page's boundary) stop being zero, up to `to`: the end of
// the run given back. Pages go back whole: one byte tells each page.
std::size_t zeroUpTo(const unsigned char* p, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i + 4096 <= to && p[i] == 0 && p[i + 4095] == 0)
        i += 4096;
    return i;
}
} // namespace

// An array read in order loses its pages behind the reading, never one it has not passed: in
// runs of at least kLeast, a long array in whole large pages, a short one not at all.
TEST(KVPagesBehind, GivesBackThePagesPassedAndNoOther) {
    struct Case {
        const char* name;
        std::size_t offset; // of the array in a region on a large page's boundary
        std::size_t size;   // of a value
        long count;
        long step; // values read between two calls
    };
    const Case cases[] = {
        {"long, as malloc places it", 16, 4, long(9 * kMB / 4) + 3, 2048},
        {"long doubles, on a boundary", 0, 8, long(6 * kMB / 8), 2048},
        {"long bytes, in big steps", 4096 + 16, 1, long(5 * kMB), 700000},
        {"under two large pages", 16, 4, long(3 * kMB / 4), 2048},
        {"under the least", 16, 1, long(KVPagesBehind::kLeast) - 1, 2048},
    };
    const std::size_t region = 16 * kMB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* mapped =
            mmap(nullptr, region, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        // The array starts at c.offset past a large page's boundary inside the region.
        const std::uintptr_t aligned =
            (reinterpret_cast<std::uintptr_t>(mapped) + KVPagesBehind::kLarge - 1) &
            ~(KVPagesBehind::kLarge - 1);
        auto* items = reinterpret_cast<unsigned char*>(aligned + c.offset);
        const std::size_t bytes = c.size * std::size_t(c.count);
        ASSERT_LE(aligned + c.offset + bytes + 4096,
                  reinterpret_cast<std::uintptr_t>(mapped) + region);
        std::memset(items - c.offset, 0xab, c.offset + bytes + 4096);
        KVPagesBehind behind;
        behind.add(items, c.size, c.count);
        EXPECT_EQ(behind.any(), bytes >= KVPagesBehind::kLeast);
        const bool large = bytes >= 2 * KVPagesBehind::kLarge;
        const std::size_t firstPage = (c.offset + 4095) / 4096 * 4096 - c.offset;
        for (long i = c.step;; i += c.step) {
            if (i > c.count) i = c.count;
            behind.passed(i);
            const std::size_t read = c.size * std::size_t(i);
            // Before the array's first whole page, and from the first value not read on,
            // nothing is touched.
            for (std::size_t k = 0; k < firstPage && k < bytes; ++k)
                ASSERT_EQ(items[k], 0xab) << i;
            const std::size_t end = zeroUpTo(items, firstPage, read);
            for (std::size_t k = end; k < bytes + 4096; k += 4093)
                ASSERT_EQ(items[k], 0xab) << i << " at " << k;
            ASSERT_EQ(items[bytes + 4095], 0xab);
            if (!behind.any()) {
                ASSERT_EQ(end, firstPage) << i;
            } else {
                // What stays behind the reading is less than a run and its alignment.
                ASSERT_LT(read - end,
                          KVPagesBehind::kLeast + (large ? KVPagesBehind::kLarge : 4096))
                    << i;
                if (end > firstPage && large)
                    EXPECT_EQ((aligned + c.offset + end) % KVPagesBehind::kLarge, 0u) << i;
                EXPECT_EQ((aligned + c.offset + end) % 4096, 0u) << i;
            }
            if (i == c.count) break;
        }
        munmap(mapped, region);
    }
}
