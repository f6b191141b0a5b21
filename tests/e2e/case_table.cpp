#include "tests/e2e/case_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace vop_test {

std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += t + "\r\n";
  return out;
}

std::string error_out(const std::string& message) { return lines({"", message}); }

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// Every regular file below the directory, by its relative name.
std::map<std::string, std::string> snapshot(const temp_dir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dir.path()).string();
    files[rel] = dir.read(rel);
  }
  return files;
}

}  // namespace

void run_case(const e2e_case& c) {
  SCOPED_TRACE(c.label);
  if (under_launcher() && !c.windows_too) return;

  auto dir = std::make_unique<temp_dir>();
  auto run_once = [&] {
    for (const auto& d : c.dirs_before) dir->make_dir(d);
    for (const auto& f : c.files_before) dir->write(f.name, f.bytes);
    run_request request;
    request.args = c.args;
    request.cwd = dir->path();
    request.input = c.input;
    request.hold_stdin_open = c.stdin_held_open;
    request.deadline_seconds = c.stdin_held_open ? 20 : 120;
    return run_program(request);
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
  EXPECT_FALSE(r.timed_out) << "the run did not end; did it wait for standard input?";
  EXPECT_EQ(printable(r.out), printable(c.expected_out));
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.err, "");
  for (const auto& f : c.files_after) {
    ASSERT_TRUE(dir->exists(f.name)) << f.name << " is missing";
    EXPECT_EQ(printable(dir->read(f.name)), printable(f.bytes)) << "in " << f.name;
  }
  for (const auto& name : c.absent_after) EXPECT_FALSE(dir->exists(name)) << name << " exists";
  if (c.nothing_else_changed) {
    std::map<std::string, std::string> expected;
    for (const auto& f : c.files_before) expected[f.name] = f.bytes;
    for (const auto& f : c.files_after) expected[f.name] = f.bytes;
    std::map<std::string, std::string> actual = snapshot(*dir);
    std::set<std::string> names;
    for (const auto& [k, v] : expected) names.insert(k);
    for (const auto& [k, v] : actual) names.insert(k);
    for (const auto& name : names) {
      EXPECT_TRUE(actual.count(name)) << name << " vanished";
      EXPECT_TRUE(expected.count(name)) << name << " appeared";
      if (actual.count(name) && expected.count(name)) {
        EXPECT_EQ(printable(actual[name]), printable(expected[name])) << name << " changed";
      }
    }
  }
}

}  // namespace vop_test
