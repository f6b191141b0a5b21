#include "replace/output.h"

#include <string>

#include "common/option_list.h"
#include "common/parameter_text.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/outfiles.h"
#include "platform/process.h"
#include "replace/report.h"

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

outfile_mode chosen_mode() {
  if (appending()) return outfile_mode::append;
  return option_given('o') ? outfile_mode::overwrite : outfile_mode::create;
}

void end_with(write_outcome outcome, const std::string& outfile) {
  switch (outcome) {
    case write_outcome::written:
      return;
    case write_outcome::cannot_create:
      fatal_error("Can not create the outfile: \"" + outfile + "\"");
    case write_outcome::cannot_write:
      fatal_error("Can not write the outfile: \"" + outfile + "\"");
    case write_outcome::already_exists:
      // The name was taken while the run worked, as if it had been there at
      // the check.
      fatal_error("The outfile \"" + outfile + "\" already exists.");
  }
}

void write_to_outfile(const std::uint8_t* output, std::int32_t output_length, const std::string& outfile) {
  end_with(open_outfile(outfile, chosen_mode(), output_length), outfile);
  end_with(write_outfile(output, output_length), outfile);
  end_with(close_outfile(), outfile);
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
