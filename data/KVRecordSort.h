#pragma once

#include <cstddef>
#include <utility>

// The library's quicksort (median of three, short ranges left to one insertion pass) as a
// template, so that sorting records by a column inlines its comparator; it makes the very
// same comparisons and moves as KVqsort, hence the same order of ties.
template <class T, class Cmp>
void KVQuicksort(T* a, size_t n, Cmp cmp) {
  constexpr ptrdiff_t kThresh = 4;
  if (n == 0) return;
  if (n > size_t(kThresh)) {
    struct Range {
      ptrdiff_t lo, hi;
    };
    Range stack[64];
    int top = 0;
    ptrdiff_t lo = 0, hi = ptrdiff_t(n) - 1;
    for (;;) {
      ptrdiff_t mid = lo + (hi - lo) / 2;
      if (cmp(a[mid], a[lo]) < 0) std::swap(a[mid], a[lo]);
      if (cmp(a[hi], a[mid]) < 0) {
        std::swap(a[mid], a[hi]);
        if (cmp(a[mid], a[lo]) < 0) std::swap(a[mid], a[lo]);
      }
      const T pivot = a[mid];
      ptrdiff_t left = lo + 1, right = hi - 1;
      do {
        while (cmp(a[left], pivot) < 0) ++left;
        while (cmp(pivot, a[right]) < 0) --right;
        if (left < right) {
          std::swap(a[left], a[right]);
          ++left;
          --right;
        } else if (left == right) {
          ++left;
          --right;
          break;
        }
      } while (left <= right);
      if (right - lo <= kThresh) {
        if (hi - left <= kThresh) {
          if (top == 0) break;
          --top;
          lo = stack[top].lo;
          hi = stack[top].hi;
        } else {
          lo = left;
        }
      } else if (hi - left <= kThresh) {
        hi = right;
      } else if (right - lo > hi - left) {
        stack[top++] = {lo, right};
        lo = left;
      } else {
        stack[top++] = {left, hi};
        hi = right;
      }
    }
  }
  // Insertion pass, the smallest of the first five placed first as a sentinel.
  const ptrdiff_t end = ptrdiff_t(n) - 1;
  ptrdiff_t smallest = 0;
  const ptrdiff_t thresh = end < kThresh ? end : kThresh;
  for (ptrdiff_t run = 1; run <= thresh; ++run)
    if (cmp(a[run], a[smallest]) < 0) smallest = run;
  if (smallest != 0) std::swap(a[smallest], a[0]);
  for (ptrdiff_t run = 2; run <= end; ++run) {
    ptrdiff_t at = run - 1;
    while (cmp(a[run], a[at]) < 0) --at;
    ++at;
    if (at != run) {
      T moving = a[run];
      for (ptrdiff_t k = run; k > at; --k) a[k] = a[k - 1];
      a[at] = moving;
    }
  }
}
