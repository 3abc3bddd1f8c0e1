// The library's quicksort as a template: median of three, short ranges left to one insertion
// pass. KVqsort (elements of any size), KVQuicksort (typed, comparator inlined) and
// KVQuicksortLess (typed, a consistent order) all run it, so they make the same moves and leave
// ties in the same order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kvsort {

constexpr unsigned kThreshold = 4; // partitions this short are left to the insertion pass

// Seq reaches positions 0..n-1 and one held element:
//   cmp(i, j), cmpHeld(i) = cmp(item i, held), heldCmp(i) = cmp(held, item i),
//   swap(i, j), hold(i), moveTo(run, to): item run goes to to, to..run-1 move up one.
// Every index stays inside [lo, hi]: a comparator that contradicts itself cannot walk out.
// A Seq may partition by itself (partition(lo, hi, left, right), the pivot held, left and right
// at lo + 1 and hi - 1) if it leaves the same elements and the same left and right.
template <class Seq>
void partitionByScan(Seq& s, unsigned lo, unsigned hi, unsigned& left, unsigned& right) {
    while (left <= right) {
        while (left < hi && s.cmpHeld(left) < 0)
            ++left;
        while (right > lo && s.heldCmp(right) < 0)
            --right;
        if (left < right) {
            s.swap(left, right);
            ++left, --right;
        } else {
            if (left == right) ++left, --right;
            break;
        }
    }
}

template <class Seq> void quicksort(Seq& s, unsigned n) {
    if (n < 2) return;
    if (n > kThreshold + 1) {
        struct Range {
            unsigned lo, hi;
        };
        Range stack[64];
        int depth = 0;
        unsigned lo = 0, hi = n - 1;
        for (;;) {
            unsigned mid = lo + (hi - lo) / 2;
            if (s.cmp(mid, lo) < 0) s.swap(mid, lo);
            if (s.cmp(hi, mid) < 0) {
                s.swap(mid, hi);
                if (s.cmp(mid, lo) < 0) s.swap(mid, lo);
            }
            s.hold(mid);
            unsigned left = lo + 1, right = hi - 1;
            if constexpr (requires { s.partition(lo, hi, left, right); })
                s.partition(lo, hi, left, right);
            else
                partitionByScan(s, lo, hi, left, right);
            // Now lo..right and left..hi remain; right may sit below lo only at lo's edge.
            bool lowShort = right <= lo || right - lo < kThreshold;
            bool highShort = left >= hi || hi - left < kThreshold;
            if (lowShort && highShort) {
                if (depth == 0) break;
                --depth;
                lo = stack[depth].lo, hi = stack[depth].hi;
            } else if (lowShort) {
                lo = left;
            } else if (highShort) {
                hi = right;
            } else if (right - lo > hi - left) {
                stack[depth++] = {lo, right}; // the larger part waits; the smaller goes first
                lo = left;
            } else {
                stack[depth++] = {left, hi};
                hi = right;
            }
        }
    }

    // The smallest of the first few elements becomes the sentinel at the front.
    unsigned first = n < kThreshold + 1 ? n : kThreshold + 1;
    unsigned smallest = 0;
    for (unsigned i = 1; i < first; ++i)
        if (s.cmp(i, smallest) < 0) smallest = i;
    if (smallest != 0) s.swap(0, smallest);
    for (unsigned run = 1; run < n; ++run) {
        unsigned to = run;
        while (to > 0 && s.cmp(run, to - 1) < 0)
            --to; // bounded: no reliance on the sentinel
        if (to != run) s.moveTo(run, to);
    }
}

// The moves both typed sequences make: elements of an array and one held element.
template <class T> struct Moves {
    T* a;
    T held;
    void swap(unsigned i, unsigned j) { std::swap(a[i], a[j]); }
    void hold(unsigned i) { held = a[i]; }
    void moveTo(unsigned run, unsigned to) {
        T moving = a[run];
        for (unsigned k = run; k > to; --k)
            a[k] = a[k - 1];
        a[to] = moving;
    }
};

} // namespace kvsort

// Sorts count elements of a; cmp(a, b) is negative when a sorts before b. Not stable.
template <class T, class Cmp> void KVQuicksort(T* a, std::size_t count, Cmp cmp) {
    if (count < 2) return;
    struct Typed : kvsort::Moves<T> {
        using kvsort::Moves<T>::a;
        using kvsort::Moves<T>::held;
        Cmp& order;
        int cmp(unsigned i, unsigned j) { return order(a[i], a[j]); }
        int cmpHeld(unsigned i) { return order(a[i], held); }
        int heldCmp(unsigned i) { return order(held, a[i]); }
    };
    Typed s{{a, a[0]}, cmp};
    kvsort::quicksort(s, static_cast<unsigned>(count));
}

// The moves of KVQuicksort for any comparator whose answer is negative exactly when less(a, b),
// less being a strict weak order (an integer key, say). Long partitions are scanned in blocks
// without a branch per element; the blocks pair the same elements the scan would swap.
template <class T, class Less> void KVQuicksortLess(T* a, std::size_t count, Less less) {
    if (count < 2) return;
    struct Ordered : kvsort::Moves<T> {
        using kvsort::Moves<T>::a;
        using kvsort::Moves<T>::held;
        Less& less;
        int cmp(unsigned i, unsigned j) { return less(a[i], a[j]) ? -1 : 0; }
        int cmpHeld(unsigned i) { return less(a[i], held) ? -1 : 0; }
        int heldCmp(unsigned i) { return less(held, a[i]) ? -1 : 0; }
        // The scan's k-th stop from the left (an element not below the pivot) meets its k-th
        // stop from the right (not above it) while the two have not crossed. A block of each
        // side notes its stops and the pairs are swapped; a side whose stops are all paired
        // takes its next block. Near the middle the scan takes over from the first unpaired
        // stops, which it would have reached itself.
        void partition(unsigned lo, unsigned hi, unsigned& left, unsigned& right) {
            constexpr unsigned kBlock = 128, kLeast = 4;
            unsigned char fromLeft[kBlock], fromRight[kBlock];
            unsigned countLeft = 0, countRight = 0, firstLeft = 0, firstRight = 0;
            unsigned lengthLeft = 0, lengthRight = 0;
            for (;;) {
                const unsigned room = right + 1 - left - (countLeft ? lengthLeft : 0) -
                                      (countRight ? lengthRight : 0);
                if (countLeft == 0 && countRight == 0) {
                    if (room < 2 * kLeast) break;
                    lengthLeft = lengthRight = std::min(kBlock, room / 2);
                } else {
                    if (room < kLeast) break;
                    (countLeft == 0 ? lengthLeft : lengthRight) = std::min(kBlock, room);
                }
                if (countLeft == 0) {
                    firstLeft = 0;
                    for (unsigned i = 0; i < lengthLeft; ++i) {
                        fromLeft[countLeft] = static_cast<unsigned char>(i);
                        countLeft += !less(a[left + i], held);
                    }
                }
                if (countRight == 0) {
                    firstRight = 0;
                    for (unsigned i = 0; i < lengthRight; ++i) {
                        fromRight[countRight] = static_cast<unsigned char>(i);
                        countRight += !less(held, a[right - i]);
                    }
                }
                const unsigned pairs = std::min(countLeft, countRight);
                for (unsigned k = 0; k < pairs; ++k)
                    std::swap(a[left + fromLeft[firstLeft + k]],
                              a[right - fromRight[firstRight + k]]);
                countLeft -= pairs, countRight -= pairs;
                firstLeft += pairs, firstRight += pairs;
                if (countLeft == 0) left += lengthLeft;
                if (countRight == 0) right -= lengthRight;
            }
            if (countLeft) left += fromLeft[firstLeft];
            if (countRight) right -= fromRight[firstRight];
            kvsort::partitionByScan(*this, lo, hi, left, right);
        }
    };
    Ordered s{{a, T{}}, less};
    kvsort::quicksort(s, static_cast<unsigned>(count));
}
