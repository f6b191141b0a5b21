#include "job/run_driver.h"

#include <cstring>

#include "cli/screens.h"
#include "common/option_list.h"
#include "common/parameter_text.h"
#include "common/paths.h"
#include "common/sizes.h"
#include "job/input.h"
#include "job/output_target.h"
#include "platform/files.h"
#include "platform/process.h"
#include "replace/core.h"
#include "replace/output.h"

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
std::int32_t limited_window(std::int32_t size) {
  const std::int32_t length = search_length();
  return length > 0 && length < size ? length : size;
}

void refuse_binary_data(const std::uint8_t* data, std::int32_t size) {
  if (option_given('b')) return;
  // Without byte lists the operands cannot be refused, and the core tests for zero
  // bytes in the same pass that counts. A byte list can fail, and that must
  // not be reported for data that this test refuses.
  if (!option_given('A')) {
    zero_bytes_refused = true;
    return;
  }
  if (std::memchr(data, 0, static_cast<std::size_t>(size)) != nullptr) refuse_binary_input();
}

}  // namespace

void run_driver(const std::string& infile, const std::string& outfile, const std::string& find_text,
                const std::string& replace_text) {
  answer_screen_option();

  // A file of the placeholder's name wins over standard input.
  const file_id file = open_for_reading(infile);
  const bool from_file = file != no_file;
  if (!from_file && !names_standard_input(infile)) refuse_unreadable_infile(infile);
  const std::int32_t file_size = from_file ? checked_infile_size(infile) : 0;

  check_output_target(outfile);
  if (find_text.empty()) fatal_error("No find string selected.");

  const output_destination output{names_standard_output(outfile), outfile};
  input_window input = from_file ? read_infile(file, infile, file_size, output) : read_standard_input(output);
  input.size = limited_window(input.size);
  refuse_binary_data(input.data, input.size);

  data_size = input.size;
  search_and_replace(input.data, find_text, replace_text, outfile);
}

}  // namespace vop
