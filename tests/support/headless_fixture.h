#pragma once
// The windows as plain data for a test fixture: the headless host and the run's context over it.
#include <gtest/gtest.h>

#include "effects/headless_host.h"

namespace limnara::test {

struct Headless {
  HeadlessHost host;
  EffectContext& ctx = host.Context();
};

// A fixture on the headless windows; Base is ::testing::Test or a ::testing::TestWithParam.
template <class Base = ::testing::Test>
class HeadlessTest : public Base, public Headless {};

}  // namespace limnara::test
