// Binary min-heaps on a double key over caller-owned arrays. For every
// element type, a < b holds exactly when key(a) > key(b): false on ties and
// on NaN, so equal keys never move past each other.
#ifndef KPATHS_ENGINE_HEAP_H
#define KPATHS_ENGINE_HEAP_H

#include <cstddef>

// The default placement writes the element; DistToState also records where
// each node now sits (see engine.h).
template <class T>
inline void heapPlace(T* first, std::ptrdiff_t slot, const T& x) {
  first[slot] = x;
}

template <class T>
inline bool heapRanksBelow(const T& a, const T& b) {
  return a < b;
}

// Sift x down from the hole at 1-based position p in a heap of m elements.
template <class T>
inline void heapSiftDown(T* first, std::ptrdiff_t p, std::ptrdiff_t m, const T x) {
  for (;;) {
    std::ptrdiff_t k = 2 * p;
    if (k > m) break;
    if (k < m && heapRanksBelow(first[k - 1], first[k])) ++k;
    if (!heapRanksBelow(x, first[k - 1])) break;
    heapPlace(first, p - 1, first[k - 1]);
    p = k;
  }
  heapPlace(first, p - 1, x);
}

// Sift the element x up from 1-based position p.
template <class T>
inline void heapSiftUp(T* first, std::ptrdiff_t p, const T x) {
  while (p > 1 && heapRanksBelow(first[p / 2 - 1], x)) {
    heapPlace(first, p - 1, first[p / 2 - 1]);
    p /= 2;
  }
  heapPlace(first, p - 1, x);
}

// Moves the element at pos, whose key has just decreased, towards the root.
template <class T>
void heapAdjustUp(T* first, T* pos) {
  heapSiftUp(first, (pos - first) + 1, *pos);
}

// Inserts a copy of x at the free slot last; the heap then ends after last.
template <class T>
void heapAdd(T* first, T* last, const T& x) {
  heapSiftUp(first, (last - first) + 1, x);
}

// Removes the root; the heap then ends one slot before last.
template <class T>
void heapPop(T* first, T* last) {
  std::ptrdiff_t n = last - first;
  const T x = first[n - 1];
  heapPlace(first, 0, x);
  heapSiftDown(first, 1, n - 1, x);
}

// Floyd's bottom-up construction, O(n).
template <class T>
void heapBuild(T* first, T* last) {
  std::ptrdiff_t n = last - first;
  for (std::ptrdiff_t p = n / 2; p >= 1; --p) heapSiftDown(first, p, n, first[p - 1]);
}

#endif
