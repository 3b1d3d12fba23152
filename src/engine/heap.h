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

// How a heap compares and writes its elements. The default reads the
// element type's own order; a query with its own key arrays (the Dijkstra
// queue of a query object) passes an object of its own with the same two
// members, so that one implementation serves every heap.
template <class T>
struct HeapOps {
  bool below(const T& a, const T& b) const { return heapRanksBelow(a, b); }
  void place(T* first, std::ptrdiff_t slot, const T& x) const { heapPlace(first, slot, x); }
};

// Sift x down from the hole at 1-based position p in a heap of m elements.
template <class T, class Ops>
inline void heapSiftDown(T* first, std::ptrdiff_t p, std::ptrdiff_t m, const T x,
                         const Ops& ops) {
  for (;;) {
    std::ptrdiff_t k = 2 * p;
    if (k > m) break;
    if (k < m && ops.below(first[k - 1], first[k])) ++k;
    if (!ops.below(x, first[k - 1])) break;
    ops.place(first, p - 1, first[k - 1]);
    p = k;
  }
  ops.place(first, p - 1, x);
}

template <class T>
inline void heapSiftDown(T* first, std::ptrdiff_t p, std::ptrdiff_t m, const T x) {
  heapSiftDown(first, p, m, x, HeapOps<T>());
}

// Sift the element x up from 1-based position p.
template <class T, class Ops>
inline void heapSiftUp(T* first, std::ptrdiff_t p, const T x, const Ops& ops) {
  while (p > 1 && ops.below(first[p / 2 - 1], x)) {
    ops.place(first, p - 1, first[p / 2 - 1]);
    p /= 2;
  }
  ops.place(first, p - 1, x);
}

template <class T>
inline void heapSiftUp(T* first, std::ptrdiff_t p, const T x) {
  heapSiftUp(first, p, x, HeapOps<T>());
}

// Moves the element at pos, whose key has just decreased, towards the root.
template <class T, class Ops = HeapOps<T>>
void heapAdjustUp(T* first, T* pos, const Ops& ops = Ops()) {
  heapSiftUp(first, (pos - first) + 1, *pos, ops);
}

// Inserts a copy of x at the free slot last; the heap then ends after last.
template <class T, class Ops = HeapOps<T>>
void heapAdd(T* first, T* last, const T& x, const Ops& ops = Ops()) {
  heapSiftUp(first, (last - first) + 1, x, ops);
}

// Removes the root; the heap then ends one slot before last.
template <class T, class Ops = HeapOps<T>>
void heapPop(T* first, T* last, const Ops& ops = Ops()) {
  std::ptrdiff_t n = last - first;
  const T x = first[n - 1];
  ops.place(first, 0, x);
  heapSiftDown(first, 1, n - 1, x, ops);
}

// Floyd's bottom-up construction, O(n).
template <class T, class Ops = HeapOps<T>>
void heapBuild(T* first, T* last, const Ops& ops = Ops()) {
  std::ptrdiff_t n = last - first;
  for (std::ptrdiff_t p = n / 2; p >= 1; --p) heapSiftDown(first, p, n, first[p - 1], ops);
}

#endif
