#include "tests/reliability/sweep.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/messages.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

// A path as the program under test takes it: under Wine, on the drive that
// shows the whole Linux file system.
std::string plan_path(const std::string& path) {
  if (!under_launcher()) return path;
  std::string windows_path = "Z:" + path;
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  return windows_path;
}

std::string read_whole(const fs::path& path) {
  // In one go, not a byte at a time: some scenarios' files run to megabytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end + 1 - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Whether got is expected with some whole lines left out, as happens when a
// console line cannot be written.
bool lines_left_out(const std::string& got, const std::string& expected) {
  const std::vector<std::string> have = lines_of(got);
  const std::vector<std::string> want = lines_of(expected);
  std::size_t next = 0;
  for (const std::string& line : have) {
    while (next < want.size() && want[next] != line) ++next;
    if (next == want.size()) return false;
    ++next;
  }
  return true;
}

void set_up(const scenario& s, const temp_dir& dir) {
  for (const std::string& d : s.dirs) dir.make_dir(d);
  for (const scenario_file& f : s.files) dir.write(f.name, f.bytes);
  for (const auto& [existing, second] : s.links) fs::create_hard_link(dir.file(existing), dir.file(second));
  if (!s.closed_dir.empty()) {
    // The unprivileged program may read and write the files, and make
    // nothing in the closed directory.
    fs::permissions(dir.path(), static_cast<fs::perms>(0755));
    for (const scenario_file& f : s.files) fs::permissions(dir.file(f.name), static_cast<fs::perms>(0666));
    fs::permissions(dir.file(s.closed_dir), static_cast<fs::perms>(0555));
  }
}

void take_state(const scenario& s, const temp_dir& dir, observed_run& state) {
  if (!s.closed_dir.empty()) fs::permissions(dir.file(s.closed_dir), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    state.names.push_back(name);
    state.permissions[name] = static_cast<unsigned>(entry.symlink_status().permissions() & fs::perms::mask);
    if (entry.is_regular_file()) state.files[name] = read_whole(entry.path());
  }
  std::sort(state.names.begin(), state.names.end());
}

// Whether the tail is one of the scenario's messages as the fatal-error path
// prints it, or, where a console line may have been lost, what is left of one.
bool message_tail(const scenario& s, const std::string& tail, bool lines_may_be_lost) {
  if (tail.empty()) return lines_may_be_lost;
  for (const std::string& message : s.messages) {
    const std::string printed = "\r\n" + message + "\r\n";
    if (tail == printed || (lines_may_be_lost && lines_left_out(tail, printed))) return true;
  }
  return false;
}

// Whether the output is part of the output data (on standard output only)
// followed by a message.
bool ends_with_message(const scenario& s, const std::string& output, bool lines_may_be_lost) {
  std::size_t common = 0;
  if (s.outfile_names.empty()) {
    while (common < output.size() && common < s.result.size() && output[common] == s.result[common]) ++common;
  }
  for (std::size_t data = common + 1; data-- > 0;) {
    if (message_tail(s, output.substr(data), lines_may_be_lost)) return true;
  }
  return false;
}

}  // namespace

std::string compare_files(const observed_run& expected, const observed_run& got) {
  if (got.names != expected.names) {
    std::string listing;
    for (const std::string& name : got.names) listing += " " + name;
    return "the directory holds" + listing;
  }
  for (const auto& [name, bytes] : expected.files) {
    const auto found = got.files.find(name);
    if (found == got.files.end() || found->second != bytes) return name + " differs";
  }
  if (got.permissions != expected.permissions) return "the permission bits differ";
  return "";
}

std::size_t sweep_setting(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const long value = std::atol(text);
  return value > 0 ? static_cast<std::size_t>(value) : fallback;
}

std::string seam_exe() {
  const char* exe = std::getenv("VOP_SEAM_EXE");
  if (exe == nullptr || *exe == '\0') throw std::runtime_error("VOP_SEAM_EXE is not set");
  return exe;
}

observed_run state_before(const scenario& s) {
  temp_dir dir;
  set_up(s, dir);
  observed_run state;
  take_state(s, dir, state);
  return state;
}

namespace {

// A run as the unprivileged account needs a program that account can reach,
// wherever the checkout is (a home folder may be closed to others): it runs a
// copy in a folder open to everyone, made once.
std::string seam_exe_for_everyone() {
  static const temp_dir folder;
  static const std::string copy = [] {
    fs::permissions(folder.path(), fs::perms::all);
    const std::string path = folder.file(fs::path(seam_exe()).filename().string());
    fs::copy_file(seam_exe(), path);
    fs::permissions(path, static_cast<fs::perms>(0755));
    return path;
  }();
  return copy;
}

observed_run run_scenario_once(const scenario& s, const std::string& plan_items, bool with_log) {
  temp_dir dir;
  temp_dir side;  // the log and the standard output file, outside the directory looked at
  fs::permissions(side.path(), fs::perms::all);
  set_up(s, dir);

  run_request request;
  request.unprivileged = !s.closed_dir.empty();
  request.program = request.unprivileged ? seam_exe_for_everyone() : seam_exe();
  request.args = s.args;
  request.cwd = dir.path();
  request.input = s.input;
  request.deadline_seconds = 60;
  if (s.stdout_to_file) request.stdout_path = side.file("stdout");
  std::string plan = s.plan.empty() || plan_items.empty() ? s.plan + plan_items : s.plan + ";" + plan_items;
  if (with_log) plan = "log=" + plan_path(side.file("log")) + (plan.empty() ? "" : ";" + plan);
  request.env = {"VOP_FAULT_PLAN=" + plan};

  observed_run state;
  state.run = run_program(request);
  state.standard_output = s.stdout_to_file ? read_whole(side.file("stdout")) : state.run.out;
  take_state(s, dir, state);
  if (with_log) {
    for (std::string line : lines_of(read_whole(side.file("log")))) {
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      state.calls.push_back(line);
    }
  }
  return state;
}

}  // namespace

observed_run run_scenario(const scenario& s, const std::string& plan_items, bool with_log) {
  observed_run state = run_scenario_once(s, plan_items, with_log);
  // Wine now and then starts a process that never gets to run the program
  // (see run_case): its log stays empty. Such a run is repeated once.
  if (under_launcher() && with_log && state.calls.empty()) state = run_scenario_once(s, plan_items, with_log);
  return state;
}

std::string violation(const scenario& s, const fault_table& table, const observed_run& before,
                      const observed_run& clean, const observed_run& got, const std::vector<std::string>& failed_calls,
                      const std::vector<std::string>& errors) {
  const run_result& r = got.run;
  if (!r.err.empty()) return "standard error: " + r.err;
  if (r.timed_out) return "it did not end";
  if (r.signal != 0) return "it ended by signal " + std::to_string(r.signal);

  // Only errors that the failed calls can really return and that ask for the
  // call to be repeated: the run must complete as a clean one.
  bool only_ridden_out = !errors.empty();
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const auto listed = table.errors_by_call.find(failed_calls[i]);
    only_ridden_out = only_ridden_out && table.ridden_out.count(errors[i]) != 0 &&
                      listed != table.errors_by_call.end() &&
                      std::find(listed->second.begin(), listed->second.end(), errors[i]) != listed->second.end();
  }
  const bool lines_may_be_lost = std::any_of(failed_calls.begin(), failed_calls.end(), [&](const std::string& call) {
    return table.console_line_calls.count(call) != 0;
  });
  if (only_ridden_out && r.exit_code != 0) return "a call that only asked to be repeated ended the run";

  std::string output = got.standard_output;
  if (r.exit_code == 0) {
    std::string reports = output;
    if (s.outfile_names.empty()) {
      if (output.compare(0, s.result.size(), s.result) != 0) return "the output data is not complete";
      reports = output.substr(s.result.size());
    }
    const std::string clean_reports =
        s.outfile_names.empty() ? clean.standard_output.substr(s.result.size()) : clean.standard_output;
    if (reports != clean_reports && !(lines_may_be_lost && lines_left_out(reports, clean_reports))) {
      return "standard output differs: " + printable(output);
    }
    return compare_files(clean, got);
  }
  if (r.exit_code != 1) return "exit code " + std::to_string(r.exit_code);
  if (!ends_with_message(s, output, lines_may_be_lost)) return "no message of the tool: " + printable(output);
  return compare_files(before, got);
}

}  // namespace vop_test
