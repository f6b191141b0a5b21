#include "common/run_settings.h"

#include "common/option_list.h"

namespace vop {

run_settings read_run_settings() {
  run_settings settings;
  settings.binary_allowed = option_given('b');
  settings.byte_lists = option_given('A');
  settings.ignore_case = option_given('i');
  settings.report_positions = option_given('p');
  settings.report_count = option_given('c');
  if (option_given('a')) {
    settings.mode = outfile_mode::append;
  } else if (option_given('o')) {
    settings.mode = outfile_mode::overwrite;
  }
  settings.start_position = start_position();
  settings.search_length = search_length();
  return settings;
}

}  // namespace vop
