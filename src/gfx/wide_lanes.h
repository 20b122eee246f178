#pragma once
// Byte loops gain most from wide vector lanes. A routine written with one of the macros below is
// built from its one body in several kinds, one per width of lanes, and each call goes to the
// kind chosen for the process: the widest this processor runs, unless a test has narrowed it to
// run the plain kind beside the wide one on the same machine. All kinds give the same bytes:
// only the width of the lanes differs, never the arithmetic.
//
//   LIMNARA_WIDE_LANES_ROUTINE(int, SumOfDifferences, (const std::uint8_t* s, int bytes)) {
//     ...
//   }
//
// declares the body SumOfDifferencesInLanes, builds it for AVX2 and for the baseline, and makes
// SumOfDifferences the chooser with the same parameters. A call costs one read of the setting and
// one indirect call, what the loader's own choice cost (a call through its table): fine once per
// row, too much once per pixel.
#include <cstdint>
#include <type_traits>
#include <utility>

namespace limnara {

// The kinds a routine is built in, narrowest first.
enum class LaneKind : std::uint8_t {
  Plain,   // the baseline x86-64 the program is built for
  Avx2,    // 32-byte lanes
  Avx512,  // x86-64-v4: 64-byte lanes, for the routines built with LIMNARA_WIDEST_LANES_ROUTINE
};

// The widest kind this processor runs (Plain where the kinds are not built).
LaneKind MachineLanes();
// The kind the routines use now: MachineLanes() unless narrowed.
LaneKind WidestLanes();
// Narrows the routines to `kind` at most, or widens them back up to what the processor runs;
// gives the kind now in use. Not while parallel work runs: each thread reads it at every call.
LaneKind SetWidestLanes(LaneKind kind);
// Whether lane code written by hand beside a plain loop may run (each such path still asks the
// processor for its own instructions): not once the routines are narrowed to the plain kind.
bool HandWrittenLanes();

// For a test: the routines run in `kind` at most while this lives.
class WidestLanesFor {
 public:
  explicit WidestLanesFor(LaneKind kind) : before_(WidestLanes()) { SetWidestLanes(kind); }
  ~WidestLanesFor() { SetWidestLanes(before_); }
  WidestLanesFor(const WidestLanesFor&) = delete;
  WidestLanesFor& operator=(const WidestLanesFor&) = delete;

 private:
  LaneKind before_;
};

namespace lanes {

// Read at every call; written by SetWidestLanes only.
extern LaneKind chosen;

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LIMNARA_LANE_KINDS 1
// The kinds of one body: each is the body inlined into a function built for its lanes, so the
// compiler lays out the body's loops for those lanes as it would for a whole program built so.
// A routine without the third kind never builds it and runs its AVX2 kind there.
template <bool Widest, auto Body>
struct Kinds;

template <bool Widest, typename R, typename... P, R (*Body)(P...)>
struct Kinds<Widest, Body> {
  static R Plain(P... p) { return Body(std::forward<P>(p)...); }
  [[gnu::target("avx2")]] static R Avx2(P... p) { return Body(std::forward<P>(p)...); }
  [[gnu::target("arch=x86-64-v4")]] static R Avx512(P... p) { return Body(std::forward<P>(p)...); }
  static constexpr auto WidestKind() {
    if constexpr (Widest)
      return &Avx512;
    else
      return &Avx2;
  }
  static constexpr R (*kKinds[])(P...) = {Plain, Avx2, WidestKind()};
  [[gnu::always_inline]] static R Call(P... p) { return kKinds[static_cast<int>(chosen)](std::forward<P>(p)...); }
};

// The same for a member function, called on `self`.
template <bool Widest, typename C, typename R, typename... P, R (C::*Body)(P...)>
struct Kinds<Widest, Body> {
  static R Plain(C& self, P... p) { return (self.*Body)(std::forward<P>(p)...); }
  [[gnu::target("avx2")]] static R Avx2(C& self, P... p) { return (self.*Body)(std::forward<P>(p)...); }
  [[gnu::target("arch=x86-64-v4")]] static R Avx512(C& self, P... p) { return (self.*Body)(std::forward<P>(p)...); }
  static constexpr auto WidestKind() {
    if constexpr (Widest)
      return &Avx512;
    else
      return &Avx2;
  }
  static constexpr R (*kKinds[])(C&, P...) = {Plain, Avx2, WidestKind()};
  [[gnu::always_inline]] static R Call(C& self, P... p) {
    return kKinds[static_cast<int>(chosen)](self, std::forward<P>(p)...);
  }
};

#define LIMNARA_LANES_ROUTINE_(Widest, R, Name, Params)                                \
  [[gnu::always_inline]] inline R Name##InLanes Params;                                \
  inline constexpr auto& Name = ::limnara::lanes::Kinds<Widest, &Name##InLanes>::Call; \
  inline R Name##InLanes Params

#define LIMNARA_LANES_OVERLOAD_(Widest, R, Name, Params, Args)                                                       \
  [[gnu::always_inline]] inline R Name##InLanes Params;                                                              \
  [[gnu::always_inline]] inline R Name Params { return ::limnara::lanes::Kinds<Widest, &Name##InLanes>::Call Args; } \
  inline R Name##InLanes Params

#define LIMNARA_LANES_MEMBER_(Widest, R, Name, Params)                                                      \
  template <typename... Args>                                                                               \
  [[gnu::always_inline]] R Name(Args&&... args) {                                                           \
    using Self = std::remove_reference_t<decltype(*this)>;                                                  \
    return ::limnara::lanes::Kinds<Widest, &Self::Name##InLanes>::Call(*this, std::forward<Args>(args)...); \
  }                                                                                                         \
  [[gnu::always_inline]] R Name##InLanes Params

#define LIMNARA_LANES_BODY_ [[gnu::always_inline]] inline

#else
#define LIMNARA_LANE_KINDS 0
#define LIMNARA_LANES_BODY_ inline
#define LIMNARA_LANES_ROUTINE_(Widest, R, Name, Params) R Name Params
#define LIMNARA_LANES_OVERLOAD_(Widest, R, Name, Params, Args) R Name Params
#define LIMNARA_LANES_MEMBER_(Widest, R, Name, Params) R Name Params
#endif

}  // namespace lanes

// A routine in AVX2 and plain kinds.
#define LIMNARA_WIDE_LANES_ROUTINE(R, Name, Params) LIMNARA_LANES_ROUTINE_(false, R, Name, Params)
// The same with a third kind in 64-byte lanes, for loops bound by their own steps on bytes (the
// medians' minimum and maximum networks): twice the bytes per step outweigh the lower clock of
// that kind there, where loops bound by their reads or their multiplies gain nothing.
#define LIMNARA_WIDEST_LANES_ROUTINE(R, Name, Params) LIMNARA_LANES_ROUTINE_(true, R, Name, Params)
// The same for a routine whose name has other overloads, which the chooser joins: it needs the
// parameters' names as well, as `(a, b, c)`.
#define LIMNARA_WIDE_LANES_OVERLOAD(R, Name, Params, Args) LIMNARA_LANES_OVERLOAD_(false, R, Name, Params, Args)
// A member function in AVX2 and plain kinds; the chooser takes the same arguments.
#define LIMNARA_WIDE_LANES_MEMBER(R, Name, Params) LIMNARA_LANES_MEMBER_(false, R, Name, Params)

// A routine template's body, for which the macros above cannot make the chooser: each instance
// is called through InWideLanes.
#define LIMNARA_WIDE_LANES_BODY LIMNARA_LANES_BODY_

// The chosen kind of an instance of a body marked LIMNARA_WIDE_LANES_BODY, with its arguments:
// InWideLanes<&Body<Shift, Step>>(...).
template <auto Body, typename... Args>
[[gnu::always_inline]] inline decltype(auto) InWideLanes(Args&&... args) {
#if LIMNARA_LANE_KINDS
  return lanes::Kinds<false, Body>::Call(std::forward<Args>(args)...);
#else
  return Body(std::forward<Args>(args)...);
#endif
}

}  // namespace limnara
