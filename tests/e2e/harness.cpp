#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace vop_test {

e2e_case& e2e_case::feed(std::string bytes) {
  input = std::move(bytes);
  return *this;
}

e2e_case& e2e_case::hold_stdin_open() {
  stdin_held_open = true;
  return *this;
}

e2e_case& e2e_case::with_program(std::string path) {
  program = std::move(path);
  return *this;
}

e2e_case& e2e_case::dir(std::string name) {
  dirs_before.push_back(std::move(name));
  return *this;
}

e2e_case& e2e_case::file(std::string name, std::string bytes) {
  files_before.push_back({std::move(name), std::move(bytes)});
  return *this;
}

e2e_case& e2e_case::file(file_spec entry) {
  files_before.push_back(std::move(entry));
  return *this;
}

e2e_case& e2e_case::prepare(std::function<void(const temp_dir&)> step) {
  setup = std::move(step);
  return *this;
}

e2e_case& e2e_case::prints(std::string out) {
  expected_out = std::move(out);
  return *this;
}

e2e_case& e2e_case::exits(int code) {
  exit_code = code;
  return *this;
}

e2e_case& e2e_case::fails(const std::string& message) { return prints(error_out(message)).exits(1); }

e2e_case& e2e_case::writes(std::string name, std::string bytes) {
  files_after.push_back({std::move(name), std::move(bytes)});
  return *this;
}

e2e_case& e2e_case::removes(std::string name) {
  absent_after.push_back(std::move(name));
  return *this;
}

e2e_case& e2e_case::others_may_change() {
  nothing_else_changed = false;
  return *this;
}

e2e_case& e2e_case::without_handles(std::string which) {
  missing_handles = std::move(which);
  return *this;
}

e2e_case& e2e_case::posix_only() {
  runs_on = platforms::posix_only;
  return *this;
}

e2e_case& e2e_case::windows_only() {
  runs_on = platforms::windows_only;
  return *this;
}

e2e_case call(std::string label, std::vector<std::string> args) {
  e2e_case c;
  c.label = std::move(label);
  c.args = std::move(args);
  return c;
}

e2e_case call_raw(std::string label, std::string line) {
  e2e_case c;
  c.label = std::move(label);
  c.raw = true;
  c.raw_line = std::move(line);
  c.runs_on = platforms::windows_only;
  return c;
}

bool runs_here(const e2e_case& c) {
  return c.runs_on == platforms::both || (c.runs_on == platforms::windows_only) == under_launcher();
}

run_result run_shell(const std::string& command, const temp_dir& dir) {
  run_request request;
  request.program = "/bin/bash";
  request.args = {"-c", command};
  request.cwd = dir.path();
  request.env = {"VOP_EXE=" + vop_exe()};
  return run_program(request);
}

std::string beside_vop(const std::string& name) { return (fs::path(vop_exe()).parent_path() / name).string(); }

namespace {

const char* this_platform() { return under_launcher() ? "the Windows build" : "POSIX"; }

// The directory as the program under test names it: under Wine the Unix
// root is drive Z:.
std::string path_for_program(const std::string& unix_path) {
  if (!under_launcher()) return unix_path;
  std::string out = "Z:" + unix_path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string rooted_path(const std::string& unix_path) {
  return under_launcher() ? path_for_program(unix_path).substr(2) : unix_path;
}

std::string substitute(std::string text, const temp_dir& dir) {
  const std::pair<std::string, std::string> marks[] = {{"@DIR@", path_for_program(dir.path())},
                                                       {"@ROOTED@", rooted_path(dir.path())}};
  for (const auto& [mark, value] : marks) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

run_request request_for(const e2e_case& c, const temp_dir& dir) {
  run_request request;
  request.cwd = dir.path();
  request.input = c.input;
  request.hold_stdin_open = c.stdin_held_open;
  request.deadline_seconds = c.stdin_held_open ? 20 : 120;
  request.program = c.program;
  if (c.raw) {
    // The launcher hands the line to CreateProcessA unchanged; "-" stands
    // for the empty line.
    request.program = beside_vop("raw_launch.exe");
    const std::string line = substitute(c.raw_line, dir);
    request.args = {vop_exe(), line.empty() ? "-" : hex(line)};
    if (!c.missing_handles.empty()) request.args.push_back(c.missing_handles);
  } else {
    for (const auto& a : c.args) request.args.push_back(substitute(a, dir));
  }
  return request;
}

// Every entry below the directory but the directories, by relative name.
std::set<std::string> files_below(const temp_dir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_directory()) names.insert(e.path().lexically_relative(dir.path()).string());
  }
  return names;
}

void check_files(const e2e_case& c, const temp_dir& dir) {
  for (const auto& f : c.files_after) {
    if (!dir.exists(f.name)) {
      ADD_FAILURE() << f.name << " is missing";
      continue;
    }
    EXPECT_EQ(printable(dir.read(f.name)), printable(f.bytes)) << "in " << f.name;
  }
  for (const auto& name : c.absent_after) EXPECT_FALSE(dir.exists(name)) << name << " exists";
  if (!c.nothing_else_changed) return;
  std::map<std::string, std::string> expected;
  for (const auto& f : c.files_before) expected[f.name] = f.bytes;
  for (const auto& f : c.files_after) expected[f.name] = f.bytes;
  for (const auto& name : c.absent_after) expected.erase(name);
  std::set<std::string> checked_already;
  for (const auto& f : c.files_after) checked_already.insert(f.name);
  std::set<std::string> actual = files_below(dir);
  for (const auto& [name, bytes] : expected) {
    if (actual.erase(name) == 0) {
      ADD_FAILURE() << name << " vanished";
    } else if (checked_already.count(name) == 0) {
      EXPECT_EQ(printable(dir.read(name)), printable(bytes)) << name << " changed";
    }
  }
  for (const auto& name : actual) ADD_FAILURE() << name << " appeared";
}

}  // namespace

void run_case(const e2e_case& c) {
  if (!runs_here(c)) GTEST_SKIP() << c.label << ": not for " << this_platform();
  SCOPED_TRACE(c.label);
  auto dir = std::make_unique<temp_dir>();
  auto run_once = [&] {
    for (const auto& d : c.dirs_before) dir->make_dir(d);
    for (const auto& f : c.files_before) dir->write(f.name, f.bytes);
    if (c.setup) c.setup(*dir);
    return run_program(request_for(c, *dir));
  };
  run_result r = run_once();
  // Wine now and then starts a process whose standard output cannot be
  // written (a bare hello-world program shows it too). Such a run prints
  // nothing at all; it is repeated once, from a fresh directory, so the
  // suite does not fail on the emulator's fault.
  if (under_launcher() && r.out.empty() && !c.expected_out.empty()) {
    dir = std::make_unique<temp_dir>();
    r = run_once();
  }
  ASSERT_EQ(r.start_error, "");
  EXPECT_FALSE(r.timed_out) << "the run did not end; did it wait for standard input?";
  EXPECT_EQ(printable(r.out), printable(substitute(c.expected_out, *dir)));
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.err, "");
  check_files(c, *dir);
}

void run_cases(std::span<const e2e_case> cases) {
  bool ran = false;
  for (const auto& c : cases) {
    if (!runs_here(c)) continue;
    run_case(c);
    ran = true;
  }
  if (!ran) GTEST_SKIP() << "no case of this table is for " << this_platform();
}

std::string unprivileged_runs_unavailable(const temp_dir& dir) {
  if (under_launcher()) return "POSIX permission bits";
  fs::permissions(dir.path(), fs::perms::all);
  run_request request;
  request.cwd = dir.path();
  request.unprivileged = true;
  // The usage screen: the binary must be reachable for that account.
  const run_result r = run_program(request);
  if (!r.start_error.empty()) return r.start_error;
  if (r.exit_code != 0 || !r.err.empty()) return "the unprivileged account cannot run " + vop_exe();
  return "";
}

}  // namespace vop_test
