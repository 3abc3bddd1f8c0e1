#pragma once

#include <cstddef>
#include <utility>

// The library's quicksort (util/KVSort: median of three, short ranges left to one insertion
// pass) as a template, so that sorting records by a column inlines its comparator. It makes
// the very same comparisons and moves as KVqsort, hence the same order of ties; a test
// holds the two together.
template <class T, class Cmp>
void KVQuicksort(T* a, size_t count, Cmp cmp) {
  constexpr unsigned kThreshold = 4;
  if (count < 2) return;
  const unsigned n = static_cast<unsigned>(count);
  if (n > kThreshold + 1) {
    struct Range {
      unsigned lo, hi;
    };
    Range stack[64];
    int depth = 0;
    unsigned lo = 0, hi = n - 1;
    for (;;) {
      unsigned mid = lo + (hi - lo) / 2;
      if (cmp(a[mid], a[lo]) < 0) std::swap(a[mid], a[lo]);
      if (cmp(a[hi], a[mid]) < 0) {
        std::swap(a[mid], a[hi]);
        if (cmp(a[mid], a[lo]) < 0) std::swap(a[mid], a[lo]);
      }
      const T pivot = a[mid];
      unsigned left = lo + 1, right = hi - 1;
      while (left <= right) {
        while (left < hi && cmp(a[left], pivot) < 0) ++left;
        while (right > lo && cmp(pivot, a[right]) < 0) --right;
        if (left < right) {
          std::swap(a[left], a[right]);
          ++left, --right;
        } else {
          if (left == right) ++left, --right;
          break;
        }
      }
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
        stack[depth++] = {lo, right};
        lo = left;
      } else {
        stack[depth++] = {left, hi};
        hi = right;
      }
    }
  }
  const unsigned first = n < kThreshold + 1 ? n : kThreshold + 1;
  unsigned smallest = 0;
  for (unsigned i = 1; i < first; ++i)
    if (cmp(a[i], a[smallest]) < 0) smallest = i;
  if (smallest != 0) std::swap(a[0], a[smallest]);
  for (unsigned run = 1; run < n; ++run) {
    unsigned to = run;
    while (to > 0 && cmp(a[run], a[to - 1]) < 0) --to;
    if (to != run) {
      T moving = a[run];
      for (unsigned k = run; k > to; --k) a[k] = a[k - 1];
      a[to] = moving;
    }
  }
}
