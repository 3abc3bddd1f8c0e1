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

struct Range {
    unsigned lo, hi;
};

// One partition of lo..hi (median of three as pivot); lo..right and left..hi remain, either
// short (left to the insertion pass) when its flag says so.
template <class Seq>
void partitionOnce(Seq& s, unsigned lo, unsigned hi, unsigned& left, unsigned& right,
                   bool& lowShort, bool& highShort) {
    unsigned mid = lo + (hi - lo) / 2;
    if (s.cmp(mid, lo) < 0) s.swap(mid, lo);
    if (s.cmp(hi, mid) < 0) {
        s.swap(mid, hi);
        if (s.cmp(mid, lo) < 0) s.swap(mid, lo);
    }
    s.hold(mid);
    left = lo + 1, right = hi - 1;
    if constexpr (requires { s.partition(lo, hi, left, right); })
        s.partition(lo, hi, left, right);
    else
        partitionByScan(s, lo, hi, left, right);
    // Now lo..right and left..hi remain; right may sit below lo only at lo's edge.
    lowShort = right <= lo || right - lo < kThreshold;
    highShort = left >= hi || hi - left < kThreshold;
}

// Partitions lo..hi (longer than kThreshold) and all it leaves down to short ranges. Each range
// is partitioned by what it holds alone, so ranges apart may be done in any order, or at once.
template <class Seq> void partitionAll(Seq& s, unsigned lo, unsigned hi) {
    Range stack[64];
    int depth = 0;
    for (;;) {
        unsigned left, right;
        bool lowShort, highShort;
        partitionOnce(s, lo, hi, left, right, lowShort, highShort);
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

// The insertion pass over from..to-1, the front's sentinel first when from is 0. After the
// partitions every element before a partitioned range's start sorts no later than every element
// from it on, so no element crosses such a start: passes over stretches that begin at range
// starts do what one pass over the whole array does.
template <class Seq> void insertionPass(Seq& s, unsigned from, unsigned to) {
    if (to - from < 2) return;
    if (from == 0) {
        // The smallest of the first few elements becomes the sentinel at the front.
        unsigned first = to < kThreshold + 1 ? to : kThreshold + 1;
        unsigned smallest = 0;
        for (unsigned i = 1; i < first; ++i)
            if (s.cmp(i, smallest) < 0) smallest = i;
        if (smallest != 0) s.swap(0, smallest);
    }
    for (unsigned run = from + 1; run < to; ++run) {
        unsigned at = run;
        while (at > from && s.cmp(run, at - 1) < 0)
            --at; // bounded: no reliance on the sentinel
        if (at != run) s.moveTo(run, at);
    }
}

template <class Seq> void quicksort(Seq& s, unsigned n) {
    if (n < 2) return;
    if (n > kThreshold + 1) partitionAll(s, 0, n - 1);
    insertionPass(s, 0, n);
}

// A stretch from..to-1 of the array still to sort: every element before from sorts no later
// than every element from it on, and likewise at to. When ranged, from..to-1 is a range still
// to partition; else only its stretch of the insertion pass is left.
struct Part {
    unsigned from = 0, to = 0;
    bool ranged = false;
};

// The part as the serial sort would leave it, when it holds at most most elements: answers 0.
// Else one partition, answering 2, more holding what it leaves (the low part first). Parts
// apart touch no common element, so they may be sorted in any order, or at once.
template <class Seq> int sortPart(Seq& s, const Part& p, unsigned most, Part (&more)[2]) {
    if (p.ranged && p.to - p.from > most) {
        unsigned left, right;
        bool lowShort, highShort;
        partitionOnce(s, p.from, p.to - 1, left, right, lowShort, highShort);
        // lo..right and left..hi remain; what lies between is the pivot's and stays in place
        // (no element crosses left in the insertion pass).
        more[0] = {p.from, left, !lowShort};
        more[1] = {left, p.to, !highShort};
        if (more[0].ranged) more[0].to = right + 1;
        return 2;
    }
    if (p.ranged) partitionAll(s, p.from, p.to - 1);
    insertionPass(s, p.from, p.to);
    return 0;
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

// A typed sequence under a strict weak order.
template <class T, class Less> struct Ordered : Moves<T> {
    using Moves<T>::a;
    using Moves<T>::held;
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
            const unsigned room =
                right + 1 - left - (countLeft ? lengthLeft : 0) - (countRight ? lengthRight : 0);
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
                std::swap(a[left + fromLeft[firstLeft + k]], a[right - fromRight[firstRight + k]]);
            countLeft -= pairs, countRight -= pairs;
            firstLeft += pairs, firstRight += pairs;
            if (countLeft == 0) left += lengthLeft;
            if (countRight == 0) right -= lengthRight;
        }
        if (countLeft) left += fromLeft[firstLeft];
        if (countRight) right -= fromRight[firstRight];
        partitionByScan(*this, lo, hi, left, right);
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
    kvsort::Ordered<T, Less> s{{a, T{}}, less};
    kvsort::quicksort(s, static_cast<unsigned>(count));
}

// KVQuicksortLess in parts that may run at once on different threads, leaving the very same
// order: sortPart sorts the whole part or partitions it once into two parts to sort alike.
template <class T, class Less> class KVQuicksortParts {
public:
    KVQuicksortParts(T* a, std::size_t count, Less less)
        : m_items(a), m_count(static_cast<unsigned>(count)), m_less(less) {}
    kvsort::Part whole() const { return {0, m_count, m_count > kvsort::kThreshold + 1}; }
    int sortPart(const kvsort::Part& part, unsigned most, kvsort::Part (&more)[2]) {
        kvsort::Ordered<T, Less> s{{m_items, T{}}, m_less};
        return kvsort::sortPart(s, part, most, more);
    }

private:
    T* m_items;
    unsigned m_count;
    Less m_less;
};
