#include "job/run_driver.h"

#include <cstring>

#include "cli/screens.h"
#include "common/option_list.h"
#include "common/parameter_text.h"
#include "common/paths.h"
#include "common/run_settings.h"
#include "common/sizes.h"
#include "job/input.h"
#include "job/output_target.h"
#include "job/streamed_input.h"
#include "platform/files.h"
#include "platform/outfiles.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/output.h"
#include "replace/run_plan.h"

namespace vop {

namespace {

// Only the first option can ask for a screen; a screen ends the run before
// anything else is looked at.
void answer_screen_option() {
  const std::string first = first_option();
  if (strings_equal(first, "v") || strings_equal(first, "-v")) {
    show_version_screen();
    end_process(0);
  }
  if (strings_equal(first, "h") || strings_equal(first, "-h")) {
    show_usage_screen();
    end_process(0);
  }
  if (strings_equal(first, "e") || strings_equal(first, "-e")) {
    show_examples_screen();
    end_process(0);
  }
}

bool names_standard_input(const std::string& infile) {
  return strings_equal(infile, "s") || strings_equal(infile, "-s") || infile.empty();
}

// The infile's size, which must fit the 32-bit sizes of the job.
std::int32_t checked_infile_size(const std::string& infile) {
  const std::int64_t size = size_by_name(infile);
  if (size < 1) fatal_error("The infile \"" + name_part(infile) + "\" has a size of zero.");
  if (size > largest_size) fatal_error("The infile \"" + name_part(infile) + "\" is too large (2 GiB or more).");
  return static_cast<std::int32_t>(size);
}

// The search length only shortens the window; nothing moves for it.
std::int32_t limited_window(std::int32_t size, std::int32_t search_length) {
  return search_length > 0 && search_length < size ? search_length : size;
}

}  // namespace

void run_driver(const std::string& infile, const std::string& outfile, const std::string& find_text,
                const std::string& replace_text) {
  answer_screen_option();
  const run_settings settings = read_run_settings();

  // A file of the placeholder's name wins over standard input.
  const file_id file = open_for_reading(infile);
  const bool from_file = file != no_file;
  if (!from_file && !names_standard_input(infile)) refuse_unreadable_infile(infile);
  const std::int32_t file_size = from_file ? checked_infile_size(infile) : 0;

  // The one look at the outfile's name before it is opened.
  outfile_description output = describe_outfile(outfile, settings.mode);
  output.standard_output = names_standard_output(outfile);
  check_output_target(output);
  if (find_text.empty()) fatal_error("No find string selected.");

  const input_plan plan = plan_input(settings, output);
  input_window input = from_file     ? read_infile(file, infile, file_size, settings.start_position, plan, output)
                       : plan.stream ? stream_standard_input(settings, plan, output, find_text, replace_text)
                                     : read_standard_input(settings.start_position, plan, output);
  input.size = limited_window(input.size, settings.search_length);
  if (plan.zero_test_before_operands && std::memchr(input.data, 0, static_cast<std::size_t>(input.size)) != nullptr)
    refuse_binary_input();

  search_and_replace(settings, output, input.data, input.size, find_text, replace_text);
}

}  // namespace vop
