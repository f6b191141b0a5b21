// The lane kernels' tests run once for each kind of lanes (and once on the
// portable kernels, 0), each round a test of its own: a kind this build or
// this processor lacks is skipped and says so, instead of its round
// silently repeating another's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "replace/lane_kernels.h"

namespace vop_test {

class on_lanes : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!vop::use_lanes(GetParam()))
      GTEST_SKIP() << "this processor (or this build) has no " << GetParam() << "-byte lanes";
  }
};

inline std::string lanes_name(const testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "portable" : "lanes_" + std::to_string(info.param);
}

}  // namespace vop_test
