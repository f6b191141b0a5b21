#include "tests/reliability/scenarios.h"

namespace vop_test {
namespace {

// A few lines with occurrences at the start, in the middle and at the end.
const std::string text =
    "colour and Colour, colour\n"
    "no match on this line\n"
    "discoloured colours colour";

std::string with_color(const std::string& data) { return replaced(data, "colour", "color"); }

// Long enough for its output to go out in three pieces, which the piece
// writer writes on its own thread (as the plan's writer item tells it to)
// while the pass fills the next.
const std::string long_text = [] {
  std::string data;
  while (data.size() < 2200000) data += text + "\n";
  return data;
}();
constexpr const char* second_thread = "writer=on";
// Past the first buffer-full a pipe is read into before the run streams it
// (1 MiB), so that reads and writes of the outfile take turns.
std::string streamed_text() {
  std::string lines;
  while (lines.size() < (std::size_t{1} << 20) + 300000) lines += text + "\n";
  return lines;
}

std::vector<scenario> make_scenarios() {
  const std::string old_content = "the outfile's former content, which must survive\n";

  return {
      {.name = "new_outfile",
       .args = {"-c", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}},
       .outfile_names = {"out.txt"},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "out.txt")},
      {.name = "overwrite",
       .args = {"-o", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}, {"out.txt", old_content}},
       .outfile_names = {"out.txt"},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "out.txt")},
      {.name = "append_existing",
       .args = {"-a", "-p", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}, {"out.txt", old_content}},
       .outfile_names = {"out.txt"},
       .result = old_content + with_color(text),
       .messages = failure_messages("in.txt", "out.txt")},
      {.name = "append_new",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}},
       .outfile_names = {"out.txt"},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "out.txt")},
      // Written in place; the new content is longer than the old, so the
      // space is secured first.
      {.name = "hard_linked_grows",
       .args = {"-o", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}, {"out.txt", "short old\n"}},
       .links = {{"out.txt", "twin.txt"}},
       .outfile_names = {"out.txt", "twin.txt"},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "out.txt")},
      // Written in place; the file is cut to the new length at the end.
      {.name = "hard_linked_shrinks",
       .args = {"-o", "-l", "30", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", text}, {"out.txt", old_content + old_content}},
       .links = {{"out.txt", "twin.txt"}},
       .outfile_names = {"out.txt", "twin.txt"},
       .result = with_color(text.substr(0, 30)),
       .messages = failure_messages("in.txt", "out.txt")},
      {.name = "closed_directory",
       .args = {"-o", "in.txt", "closed/out.txt", "colour", "color"},
       .dirs = {"closed"},
       .files = {{"in.txt", text}, {"closed/out.txt", old_content}},
       .closed_dir = "closed",
       .outfile_names = {"closed/out.txt"},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "closed/out.txt"),
       .windows_too = false},
      {.name = "standard_output_file",
       .args = {"-c", "in.txt", "-s", "colour", "color"},
       .files = {{"in.txt", text}},
       .stdout_to_file = true,
       .result = with_color(text),
       .messages = failure_messages("in.txt", "-s")},
      {.name = "standard_output_pipe",
       .args = {"-p", "in.txt", "-s", "colour", "color"},
       .files = {{"in.txt", text}},
       .result = with_color(text),
       .messages = failure_messages("in.txt", "-s")},
      // The infile is read whole and closed before it is replaced; the start
      // position is applied by a seek.
      {.name = "infile_is_outfile",
       .args = {"-o", "-S", "4", "f.txt", "f.txt", "colour", "color"},
       .files = {{"f.txt", text}},
       .outfile_names = {"f.txt"},
       .result = with_color(text.substr(4)),
       .messages = failure_messages("f.txt", "f.txt")},
      {.name = "standard_input",
       .args = {"-c", "-s", "out.txt", "colour", "color"},
       .input = text,
       .outfile_names = {"out.txt"},
       .result = with_color(text),
       .messages = failure_messages("", "out.txt")},
      {.name = "new_outfile_written_beside",
       .args = {"-c", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", long_text}},
       .outfile_names = {"out.txt"},
       .result = with_color(long_text),
       .messages = failure_messages("in.txt", "out.txt"),
       .windows_too = false,
       .plan = second_thread},
      {.name = "append_written_beside",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", long_text}, {"out.txt", old_content}},
       .outfile_names = {"out.txt"},
       .result = old_content + with_color(long_text),
       .messages = failure_messages("in.txt", "out.txt"),
       .plan = second_thread},
      {.name = "in_place_written_beside",
       .args = {"-o", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", long_text}, {"out.txt", old_content}},
       .links = {{"out.txt", "twin.txt"}},
       .outfile_names = {"out.txt", "twin.txt"},
       .result = with_color(long_text),
       .messages = failure_messages("in.txt", "out.txt"),
       .windows_too = false,
       .plan = second_thread},
      {.name = "standard_output_pipe_written_beside",
       .args = {"in.txt", "-s", "colour", "color"},
       .files = {{"in.txt", long_text}},
       .result = with_color(long_text),
       .messages = failure_messages("in.txt", "-s"),
       .windows_too = false,
       .plan = second_thread},
      {.name = "standard_output_file_written_beside",
       .args = {"-c", "in.txt", "-s", "colour", "color"},
       .files = {{"in.txt", long_text}},
       .stdout_to_file = true,
       .result = with_color(long_text),
       .messages = failure_messages("in.txt", "-s"),
       .windows_too = false,
       .plan = second_thread},
      {.name = "streamed_input",
       .args = {"-c", "-s", "out.txt", "colour", "color"},
       .input = streamed_text(),
       .outfile_names = {"out.txt"},
       .result = with_color(streamed_text()),
       .messages = failure_messages("", "out.txt")},
  };
}

}  // namespace

const std::vector<scenario>& torture_scenarios() {
  static const std::vector<scenario> scenarios = make_scenarios();
  return scenarios;
}

// The run driver's own refusals cannot happen in these scenarios, except the
// directory test and the infile's size query by name, whose failures count as
// a missing directory and a size below 1.
std::vector<std::string> failure_messages(const std::string& infile, const std::string& outfile) {
  std::vector<std::string> messages;
  if (infile.empty()) {
    messages.push_back("Can not read the input data.");
  } else {
    messages.push_back("Can not read the infile: \"" + infile + "\"");
    messages.push_back("The infile \"" + infile + "\" has a size of zero.");
  }
  messages.push_back("Can not allocate the memory.");
  messages.push_back("Memory allocation/write error.");
  messages.push_back("The output directory \"" + outfile.substr(0, outfile.rfind('/') + 1) + "\" does not exist.");
  if (outfile == "-s") {
    messages.push_back("Can not write the output data.");
  } else {
    messages.push_back("Can not create the outfile: \"" + outfile + "\"");
    messages.push_back("Can not write the outfile: \"" + outfile + "\"");
    messages.push_back("The outfile \"" + outfile + "\" already exists.");
  }
  return messages;
}

std::string replaced(const std::string& text, const std::string& find, const std::string& replace) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size()) {
    result += text.substr(from, at - from) + replace;
  }
  return result + text.substr(from);
}

}  // namespace vop_test
