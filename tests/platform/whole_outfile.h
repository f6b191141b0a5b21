// The whole output in one piece through open_outfile, write_outfile and
// close_outfile, for tests that are about where the bytes land.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outfiles.h"
#include "tests/support/bytes.h"

namespace vop_test {

inline vop::write_outcome write_whole_outfile(const std::string& name, vop::outfile_mode mode,
                                              const std::string& bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  vop::write_outcome outcome = vop::open_outfile(name, mode, length);
  if (outcome == vop::write_outcome::written) {
    outcome = vop::write_outfile(u8(bytes), length);
  }
  if (outcome == vop::write_outcome::written) outcome = vop::close_outfile();
  return outcome;
}

}  // namespace vop_test
