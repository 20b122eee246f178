#pragma once
// One rank of a small square window, found with a fixed sequence of minimum and maximum steps
// instead of a histogram. The window's S columns come sorted (each column's S values in
// ascending order, sorted once and shared by the S windows that contain the column); the steps
// merge the columns as Batcher's odd-even merges do and keep only what leads to the wanted
// rank. The sequence is built while compiling and proved there: by the 0-1 principle a network
// of minimum and maximum steps picks the right rank of every input whose columns are sorted if
// it does so for every such input of zeros and ones, and those are few enough to try them all.
//
// The steps run on many windows side by side, one byte lane each, so the loops over the lanes
// are written for the compiler's vector units (see gfx/wide_lanes.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace limnara::rank_network {

// A step puts the minimum of wires lo and hi on lo and the maximum on hi; a step whose other
// result nothing reads keeps only one of them.
enum Keep : std::uint8_t { kBoth = 3, kMinOnly = 1, kMaxOnly = 2 };

struct Step {
  std::uint8_t lo = 0, hi = 0, keep = kBoth;
};

constexpr int kMaxWires = 25;
constexpr int kMaxSteps = 400;

struct Network {
  std::array<Step, kMaxSteps> steps{};
  int count = 0;
  // The wire that holds the wanted rank at the end.
  int out = 0;
};

namespace detail {

// A sorted list of wires: wires[0] holds the smallest value.
struct Run {
  std::array<std::uint8_t, kMaxWires> wires{};
  int size = 0;
};

constexpr void Add(Network& net, int lo, int hi) {
  net.steps[net.count++] = Step{static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi), kBoth};
}

constexpr Run EveryOther(const Run& r, int first) {
  Run out;
  for (int i = first; i < r.size; i += 2) out.wires[out.size++] = r.wires[i];
  return out;
}

// Batcher's odd-even merge of two sorted runs of any lengths: the even-placed and the odd-placed
// values merged apart, then one step between neighbours of the two.
constexpr Run Merge(Network& net, const Run& a, const Run& b) {
  if (a.size == 0) return b;
  if (b.size == 0) return a;
  if (a.size == 1 && b.size == 1) {
    Add(net, a.wires[0], b.wires[0]);
    return Run{{a.wires[0], b.wires[0]}, 2};
  }
  const Run v = Merge(net, EveryOther(a, 0), EveryOther(b, 0));
  const Run w = Merge(net, EveryOther(a, 1), EveryOther(b, 1));
  Run out;
  out.wires[out.size++] = v.wires[0];
  int i = 1;
  for (; i < v.size && i - 1 < w.size; ++i) {
    Add(net, w.wires[i - 1], v.wires[i]);
    out.wires[out.size++] = w.wires[i - 1];
    out.wires[out.size++] = v.wires[i];
  }
  for (int k = i; k < v.size; ++k) out.wires[out.size++] = v.wires[k];
  for (int k = i - 1; k < w.size; ++k) out.wires[out.size++] = w.wires[k];
  return out;
}

// Merges runs [first, first + n) of `runs` pairwise, as a balanced tree.
constexpr Run MergeAll(Network& net, const std::array<Run, kMaxWires>& runs, int first, int n) {
  if (n == 1) return runs[first];
  const int half = n / 2;
  const Run left = MergeAll(net, runs, first, half);
  const Run right = MergeAll(net, runs, first + half, n - half);
  return Merge(net, left, right);
}

// Drops the steps the wanted wire does not depend on and marks those of which one result is
// enough.
constexpr Network Prune(const Network& full, int out) {
  std::array<bool, kMaxWires> needed{};
  needed[out] = true;
  std::array<Step, kMaxSteps> kept{};
  int n = 0;
  for (int i = full.count - 1; i >= 0; --i) {
    Step s = full.steps[i];
    const bool lo = needed[s.lo], hi = needed[s.hi];
    if (!lo && !hi) continue;
    s.keep = lo && hi ? kBoth : lo ? kMinOnly : kMaxOnly;
    needed[s.lo] = needed[s.hi] = true;
    kept[n++] = s;
  }
  Network net;
  for (int i = 0; i < n; ++i) net.steps[i] = kept[n - 1 - i];
  net.count = n;
  net.out = out;
  return net;
}

}  // namespace detail

// Wire j * S + m holds the m-th smallest value of the window's column j.
constexpr Network Select(int s, int rank) {
  Network full;
  std::array<detail::Run, kMaxWires> columns{};
  for (int j = 0; j < s; ++j) {
    for (int m = 0; m < s; ++m) columns[j].wires[m] = static_cast<std::uint8_t>(j * s + m);
    columns[j].size = s;
  }
  const detail::Run all = detail::MergeAll(full, columns, 0, s);
  return detail::Prune(full, all.wires[rank]);
}

// A full sort of S wires: order[m] is the wire that holds the m-th smallest value at the end.
struct Sorter {
  Network net;
  std::array<std::uint8_t, kMaxWires> order{};
};

constexpr Sorter Sort(int s) {
  Sorter sorter;
  std::array<detail::Run, kMaxWires> singles{};
  for (int m = 0; m < s; ++m) singles[m] = detail::Run{{static_cast<std::uint8_t>(m)}, 1};
  const detail::Run all = detail::MergeAll(sorter.net, singles, 0, s);
  sorter.order = all.wires;
  return sorter;
}

// Tries the network on every input of zeros and ones whose columns are sorted: input t has,
// in column j, d_j zeros followed by ones, d_j the j-th digit of t in base s + 1. Each wire
// holds one bit per input, so every step is one AND and one OR over the words.
template <int S>
constexpr bool Proven(const Network& net, int rank) {
  constexpr int kInputs = [] {
    int n = 1;
    for (int j = 0; j < S; ++j) n *= S + 1;
    return n;
  }();
  constexpr int kWords = (kInputs + 63) / 64;
  std::array<std::array<std::uint64_t, kWords>, S * S> wires{};
  std::array<std::uint64_t, kWords> expected{};
  for (int t = 0; t < kInputs; ++t) {
    int rest = t, zeros = 0;
    for (int j = 0; j < S; ++j) {
      const int d = rest % (S + 1);
      rest /= S + 1;
      zeros += d;
      for (int m = d; m < S; ++m) wires[j * S + m][t / 64] |= std::uint64_t{1} << (t % 64);
    }
    // The value of the given rank (counted from 0) is 1 exactly when no more zeros lie below it.
    if (zeros <= rank) expected[t / 64] |= std::uint64_t{1} << (t % 64);
  }
  for (int i = 0; i < net.count; ++i) {
    const Step& s = net.steps[i];
    for (int k = 0; k < kWords; ++k) {
      const std::uint64_t a = wires[s.lo][k], b = wires[s.hi][k];
      if (s.keep & kMinOnly) wires[s.lo][k] = a & b;
      if (s.keep & kMaxOnly) wires[s.hi][k] = a | b;
    }
  }
  return wires[net.out] == expected;
}

template <int S, int Rank>
inline constexpr Network kSelect = Select(S, Rank);

template <int S>
inline constexpr Sorter kSort = Sort(S);

// By the same principle, a sort of S wires is proved on the 2^S inputs of zeros and ones.
constexpr bool Sorts(const Sorter& sorter, int s) {
  for (int t = 0; t < (1 << s); ++t) {
    std::array<int, kMaxWires> v{};
    int ones = 0;
    for (int m = 0; m < s; ++m) {
      v[m] = (t >> m) & 1;
      ones += v[m];
    }
    for (int i = 0; i < sorter.net.count; ++i) {
      const Step& st = sorter.net.steps[i];
      const int a = v[st.lo], b = v[st.hi];
      v[st.lo] = a < b ? a : b;
      v[st.hi] = a < b ? b : a;
    }
    for (int m = 0; m < s; ++m)
      if (v[sorter.order[m]] != (m >= s - ones ? 1 : 0)) return false;
  }
  return true;
}

template <int S>
inline constexpr Network kSortNetwork = kSort<S>.net;

template <int Lo, int Hi, int KeepWhat, typename V>
[[gnu::always_inline]] inline void Apply(V& v) {
  const auto a = v[Lo], b = v[Hi];
  if constexpr ((KeepWhat & kMinOnly) != 0) v[Lo] = a < b ? a : b;
  if constexpr ((KeepWhat & kMaxOnly) != 0) v[Hi] = a < b ? b : a;
}

template <const Network& Net, typename V, std::size_t... I>
[[gnu::always_inline]] inline void ApplyAll(V& v, std::index_sequence<I...>) {
  (Apply<Net.steps[I].lo, Net.steps[I].hi, Net.steps[I].keep>(v), ...);
}

// Sorts each column of S rows: row m of `sorted` (rows `pitch` bytes apart) becomes, at byte
// p in [0, bytes), the m-th smallest of rows[0..S)[p].
template <int S>
[[gnu::always_inline]] inline void SortColumns(const std::uint8_t* const* rows, std::uint8_t* __restrict sorted,
                                               int pitch, int bytes) {
  static_assert(Sorts(kSort<S>, S), "the network must sort every input");
  std::array<const std::uint8_t*, S> in{};
  for (int m = 0; m < S; ++m) in[m] = rows[m];
  for (int p = 0; p < bytes; ++p) {
    std::array<std::uint8_t, S> v;
    for (int m = 0; m < S; ++m) v[m] = in[m][p];
    ApplyAll<kSortNetwork<S>>(v, std::make_index_sequence<kSortNetwork<S>.count>{});
    for (int m = 0; m < S; ++m) sorted[m * pitch + p] = v[kSort<S>.order[m]];
  }
}

// out[q] becomes what the network `Net` leaves on its output wire from the S columns of bytes
// q + step * j of rows[0..S), q in [0, bytes): SortColumns and SelectByNetwork in one go. Each
// column is sorted again for each of the S windows that contain it, in registers, which costs
// less for S = 3 than writing the sorted rows out and reading them back.
template <int S, const Network& Net, int Step>
[[gnu::always_inline]] inline void SortAndSelectByNetwork(const std::uint8_t* const* rows, std::uint8_t* __restrict out,
                                                          int bytes) {
  static_assert(Sorts(kSort<S>, S), "the network must sort every input");
  std::array<const std::uint8_t*, S> in{};
  for (int m = 0; m < S; ++m) in[m] = rows[m];
  for (int q = 0; q < bytes; ++q) {
    std::array<std::uint8_t, S * S> v;
    for (int j = 0; j < S; ++j) {
      std::array<std::uint8_t, S> column;
      for (int m = 0; m < S; ++m) column[m] = in[m][q + Step * j];
      ApplyAll<kSortNetwork<S>>(column, std::make_index_sequence<kSortNetwork<S>.count>{});
      for (int m = 0; m < S; ++m) v[j * S + m] = column[kSort<S>.order[m]];
    }
    ApplyAll<Net>(v, std::make_index_sequence<Net.count>{});
    out[q] = v[Net.out];
  }
}

// SortAndSelectByNetwork for S = 3 on two output rows at once: out0 from rows[0..3), out1 from
// rows[1..4). The second window's columns go in as (rows[3], rows[1], rows[2]), so in both the
// sort's first step meets the two shared rows, which the compiler then loads and orders once
// for both windows: of each column's three steps and three loads per window, one step and two
// loads are shared.
template <const Network& Net, int Step>
[[gnu::always_inline]] inline void SortAndSelectTwoRowsOfThree(const std::uint8_t* const* rows,
                                                               std::uint8_t* __restrict out0,
                                                               std::uint8_t* __restrict out1, int bytes) {
  static_assert(Sorts(kSort<3>, 3), "the network must sort every input");
  static_assert(kSortNetwork<3>.steps[0].lo == 1 && kSortNetwork<3>.steps[0].hi == 2,
                "the sort of three must order wires 1 and 2 first");
  const std::uint8_t* const r0 = rows[0];
  const std::uint8_t* const r1 = rows[1];
  const std::uint8_t* const r2 = rows[2];
  const std::uint8_t* const r3 = rows[3];
  for (int q = 0; q < bytes; ++q) {
    std::array<std::uint8_t, 9> v0, v1;
    for (int j = 0; j < 3; ++j) {
      const int p = q + Step * j;
      std::array<std::uint8_t, 3> c0{r0[p], r1[p], r2[p]};
      std::array<std::uint8_t, 3> c1{r3[p], r1[p], r2[p]};
      ApplyAll<kSortNetwork<3>>(c0, std::make_index_sequence<kSortNetwork<3>.count>{});
      ApplyAll<kSortNetwork<3>>(c1, std::make_index_sequence<kSortNetwork<3>.count>{});
      for (int m = 0; m < 3; ++m) {
        v0[j * 3 + m] = c0[kSort<3>.order[m]];
        v1[j * 3 + m] = c1[kSort<3>.order[m]];
      }
    }
    ApplyAll<Net>(v0, std::make_index_sequence<Net.count>{});
    ApplyAll<Net>(v1, std::make_index_sequence<Net.count>{});
    out0[q] = v0[Net.out];
    out1[q] = v1[Net.out];
  }
}

// The middle of nine values in three sorted columns by the shorter way round: the middle of
// the largest of the columns' smallest values, the middle of their middle values and the
// smallest of their largest values (12 minimum and maximum steps where the merges take 20).
constexpr Network MiddleOfThreeSortedColumns() {
  Network net;
  const Step steps[] = {
      {0, 3, kMaxOnly}, {3, 6, kMaxOnly},                     // wire 6: largest of the smallest
      {2, 5, kMinOnly}, {2, 8, kMinOnly},                     // wire 2: smallest of the largest
      {1, 4, kBoth},    {4, 7, kMinOnly}, {1, 4, kMaxOnly},   // wire 4: middle of the middles
      {4, 6, kBoth},    {6, 2, kMinOnly}, {4, 6, kMaxOnly}};  // wire 6: middle of those three
  for (const Step& st : steps) net.steps[net.count++] = st;
  net.out = 6;
  return net;
}

inline constexpr Network kMiddleOfThreeSortedColumns = MiddleOfThreeSortedColumns();

// The fourth smallest of nine values in three sorted columns (16 minimum and maximum steps where
// the merges take 20). With the rows sorted too, only the second and third of the smallest
// values, the first and second of the middle values and the first of the largest values can be
// it; it is the smallest of the second middle value and the larger of (the third smallest value
// or the first largest, whichever is smaller) and (the second smallest or the first middle value).
constexpr Network FourthOfThreeSortedColumns() {
  Network net;
  const Step steps[] = {
      {0, 3, kBoth}, {3, 6, kBoth},    {0, 3, kMaxOnly},  // wires 3, 6: second and third smallest
      {4, 7, kBoth}, {1, 4, kBoth},    {4, 7, kMinOnly},  // wires 1, 4: first and second middle
      {2, 5, kMinOnly}, {2, 8, kMinOnly},                 // wire 2: first largest
      {2, 6, kMinOnly}, {1, 3, kMaxOnly}, {2, 3, kMaxOnly}, {3, 4, kMinOnly}};  // wire 3
  for (const Step& st : steps) net.steps[net.count++] = st;
  net.out = 3;
  return net;
}

inline constexpr Network kFourthOfThreeSortedColumns = FourthOfThreeSortedColumns();

// out[q] becomes what the network `Net` leaves on its output wire from the bytes q + step * j
// of the rows m of `sorted` (rows `pitch` bytes apart) on wire j * S + m, m and j in [0, S),
// for q in [0, bytes): `step` is the distance between the window's neighbouring columns (3 for
// blue-green-red).
template <int S, const Network& Net, int Step>
[[gnu::always_inline]] inline void SelectByNetwork(const std::uint8_t* __restrict sorted, int pitch,
                                                   std::uint8_t* __restrict out, int bytes) {
  for (int q = 0; q < bytes; ++q) {
    std::array<std::uint8_t, S * S> v;
    for (int j = 0; j < S; ++j)
      for (int m = 0; m < S; ++m) v[j * S + m] = sorted[m * pitch + q + Step * j];
    ApplyAll<Net>(v, std::make_index_sequence<Net.count>{});
    out[q] = v[Net.out];
  }
}

// The value of the given rank (counted from 0) of each window, as SelectByNetwork lays them
// out.
template <int S, int Rank, int Step>
[[gnu::always_inline]] inline void SelectRank(const std::uint8_t* __restrict sorted, int pitch,
                                              std::uint8_t* __restrict out, int bytes) {
  static_assert(Proven<S>(kSelect<S, Rank>, Rank), "the network must pick the rank of every column-sorted input");
  SelectByNetwork<S, kSelect<S, Rank>, Step>(sorted, pitch, out, bytes);
}

// The fourth smallest and the middle value of each 3 x 3 window straight from its three rows
// (see SortAndSelectByNetwork).
template <int Step>
[[gnu::always_inline]] inline void SortAndSelectFourthOfNine(const std::uint8_t* const* rows,
                                                             std::uint8_t* __restrict out, int bytes) {
  static_assert(Proven<3>(kFourthOfThreeSortedColumns, 3), "the network must pick the fourth of every input");
  SortAndSelectByNetwork<3, kFourthOfThreeSortedColumns, Step>(rows, out, bytes);
}

template <int Step>
[[gnu::always_inline]] inline void SortAndSelectMiddleOfNine(const std::uint8_t* const* rows,
                                                             std::uint8_t* __restrict out, int bytes) {
  static_assert(Proven<3>(kMiddleOfThreeSortedColumns, 4), "the network must pick the middle of every input");
  SortAndSelectByNetwork<3, kMiddleOfThreeSortedColumns, Step>(rows, out, bytes);
}

// The middle of each 3 x 3 window on two output rows at once (see SortAndSelectTwoRowsOfThree).
template <int Step>
[[gnu::always_inline]] inline void SortAndSelectTwoMiddlesOfNine(const std::uint8_t* const* rows,
                                                                 std::uint8_t* __restrict out0,
                                                                 std::uint8_t* __restrict out1, int bytes) {
  static_assert(Proven<3>(kMiddleOfThreeSortedColumns, 4), "the network must pick the middle of every input");
  SortAndSelectTwoRowsOfThree<kMiddleOfThreeSortedColumns, Step>(rows, out0, out1, bytes);
}

}  // namespace limnara::rank_network
