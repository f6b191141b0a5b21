// What the options ask of a run, read from the option list once, before the
// job starts: everything below the job takes its options from here.
#pragma once

#include <cstdint>

#include "platform/outfiles.h"

namespace vop {

struct run_settings {
  bool binary_allowed = false;    // -b
  bool byte_lists = false;        // -A
  bool ignore_case = false;       // -i
  bool report_positions = false;  // -p
  bool report_count = false;      // -c
  // Appended to under -a, else replaced under -o, else made new.
  outfile_mode mode = outfile_mode::create;
  // 0 when not given.
  std::int32_t start_position = 0;
  std::int32_t search_length = 0;
};

// The settings of the options the walk recorded.
run_settings read_run_settings();

}  // namespace vop
