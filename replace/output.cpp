#include <string>

#include "cli/options.h"
#include "cli/parameters.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "replace/core.h"

namespace vop {

namespace {

bool to_standard_output(const std::string& outfile) {
  return strings_equal(outfile, "-s") || strings_equal(outfile, "s");
}

bool appending() { return option_given('a'); }

void write_to_standard_output(const std::uint8_t* output, std::int32_t output_length) {
  if (output_length == 0) return;
  open_console();
  const std::int32_t written = write_output(output, output_length);
  close_console();
  // The reports would claim a run whose output never arrived.
  if (written < output_length) fatal_error("Can not write the output data.");
}

void write_to_outfile(const std::uint8_t* output, std::int32_t output_length, const std::string& outfile) {
  const write_outcome outcome =
      appending() ? append_file(outfile, output, output_length) : replace_file(outfile, output, output_length);
  if (outcome == write_outcome::cannot_create) fatal_error("Can not create the outfile: \"" + outfile + "\"");
  if (outcome == write_outcome::cannot_write) fatal_error("Can not write the outfile: \"" + outfile + "\"");
}

}  // namespace

void write_result(std::uint8_t* output, std::int32_t output_length, std::uint8_t* data, const std::string& outfile) {
  if (to_standard_output(outfile)) {
    write_to_standard_output(output, output_length);
  } else {
    write_to_outfile(output, output_length, outfile);
  }
  if (output != nullptr) free_block(output);
  if (data != nullptr) free_block(data);
  report_results();
}

}  // namespace vop
