#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

LaneKind Detect() {
#if LIMNARA_LANE_KINDS
  // Run before main as well: the processor's features may not be read in yet.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("x86-64-v4")) return LaneKind::Avx512;
  if (__builtin_cpu_supports("avx2")) return LaneKind::Avx2;
#endif
  return LaneKind::Plain;
}

const LaneKind kMachine = Detect();

}  // namespace

LaneKind lanes::chosen = kMachine;

LaneKind MachineLanes() { return kMachine; }

LaneKind WidestLanes() { return lanes::chosen; }

LaneKind SetWidestLanes(LaneKind kind) {
  lanes::chosen = kind < kMachine ? kind : kMachine;
  return lanes::chosen;
}

bool HandWrittenLanes() { return lanes::chosen != LaneKind::Plain || kMachine == LaneKind::Plain; }

}  // namespace limnara
