// Runs the search-and-replace core on a data buffer made up here instead of
// read from a file, so that tests can reach sizes and limits that real input
// would take gigabytes to reach:
//   engine_probe <data size> <fill pattern> <find> <replace> <outfile> [option...]
// The data is the fill pattern repeated to the data size.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "common/option_list.h"
#include "common/run_settings.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/output.h"

int main(int argc, char** argv) {
  vop::start_services(argc, argv);
  vop::reset_options();
  vop::install_crash_handler(vop::crash_handler);
  if (argc < 6) vop::fatal_error("engine_probe <data size> <fill pattern> <find> <replace> <outfile> [option...]");

  std::vector<std::string> options(argv + 6, argv + argc);
  options.push_back("infile");
  vop::walk_options(options);

  const std::int32_t size = static_cast<std::int32_t>(std::atol(argv[1]));
  std::uint8_t* data = vop::alloc_block(size);
  if (data == nullptr) vop::fatal_error("no data block");
  const std::string pattern = argv[2];
  if (pattern.empty()) vop::fatal_error("empty fill pattern");
  for (std::int32_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>(pattern[static_cast<std::size_t>(i) % pattern.size()]);
  const vop::run_settings settings = vop::read_run_settings();
  vop::outfile_description outfile = vop::describe_outfile(argv[5], settings.mode);
  outfile.standard_output = vop::names_standard_output(argv[5]);
  vop::search_and_replace(settings, outfile, data, size, argv[3], argv[4]);
}
