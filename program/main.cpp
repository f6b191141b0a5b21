// The program: the services started, the option walk, the hand-over to the
// run driver. The one place above every layer.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/parameters.h"
#include "cli/screens.h"
#include "common/option_list.h"
#include "job/run_driver.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  vop::start_services(argc, argv);
  vop::reset_options();
  vop::install_crash_handler(vop::crash_handler);

  const std::int32_t count = vop::parameter_count();
  if (count == 0) {
    vop::show_usage_screen();
    vop::end_process(0);
  }

  std::vector<std::string> parameters;
  parameters.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) parameters.push_back(vop::fetch_parameter(i));

  const std::int32_t first = vop::walk_options(parameters);
  auto positional = [&](std::int32_t offset) {
    const std::int64_t index = static_cast<std::int64_t>(first) + offset;
    return index < count ? parameters[static_cast<std::size_t>(index)] : std::string();
  };
  vop::run_driver(positional(0), positional(1), positional(2), positional(3));
}
