// The order of the late checks, standard input left unread until they pass,
// and runs that fail on their input, their standard output or their memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

TEST(FindAndInput, OrderOfTheLateChecks) {
  const e2e_case cases[] = {
      // Options only: standard input, the empty outfile passes, and the
      // missing find string ends the run.
      call("options only", {"-i", "-c"}).feed("abc").fails("No find string selected."),
      call("empty find string, file", {"in.txt", "out.txt", "", "b"})
          .file("in.txt", "abc")
          .fails("No find string selected."),
      call("empty find string before empty input", {"-s", "-s", "", "b"}).fails("No find string selected."),
      call("bad outfile before empty input", {"-s", "out?.txt", "a", "b"})
          .fails("The outfilename \"out?.txt\" contains illegal characters."),
      call("empty standard input", {"-s", "out.txt", "a", "b"}).fails("No data input."),
      call("empty standard input with a start", {"-S", "5", "-s", "-s", "a", "b"}).fails("No data input."),
      call("empty replace string is fine", {"-s", "-s", "b", ""}).feed("abcb").prints("ac"),
  };
  run_cases(cases);
}

// Standard input stays open in these cases: a run that read it before its
// checks failed would wait instead of printing the message.
TEST(StandardInput, NotReadBeforeTheChecksPass) {
  const e2e_case cases[] = {
      call("options only", {"-i", "-c"}).fails("No find string selected.").hold_stdin_open(),
      call("no find string", {"-s", "-s"}).feed("abc").fails("No find string selected.").hold_stdin_open(),
      call("existing outfile", {"-s", "out.txt", "a", "b"})
          .feed("abc")
          .file("out.txt", "old")
          .fails("The outfile \"out.txt\" already exists.")
          .hold_stdin_open(),
      call("missing directory", {"s", "missing/out.txt", "a", "b"})
          .feed("abc")
          .fails("The output directory \"missing/\" does not exist.")
          .hold_stdin_open(),
  };
  run_cases(cases);
}

// Standard output that fails: the shell puts the program's standard output
// on the failing target and reports the exit code on its own.
TEST(StandardOutput, AFailedWriteEndsWithoutAReport) {
  if (under_launcher()) GTEST_SKIP() << "redirected by a POSIX shell";
  temp_dir dir;
  dir.write("in.txt", std::string(1 << 20, 'a'));
  const struct {
    std::string label, redirect;
  } cases[] = {
      {"full device", "$VOP_EMULATOR \"$VOP_EXE\" -c -p in.txt -s a b >/dev/full; echo \"exit $?\""},
      {"closed pipe", "$VOP_EMULATOR \"$VOP_EXE\" -c -p in.txt -s a b | head -c 0; echo \"exit ${PIPESTATUS[0]}\""},
  };
  for (const auto& c : cases) {
    const run_result r = run_shell(c.redirect, dir);
    EXPECT_EQ(r.out, "exit 1\n") << c.label;
    EXPECT_EQ(r.err, "") << c.label;
  }
}

TEST(Memory, BufferThatCannotBeObtained) {
  if (under_launcher()) GTEST_SKIP() << "address space limit of a POSIX shell";
  // The sanitizer runtime needs far more address space than the limit.
  if (std::getenv("ASAN_OPTIONS") != nullptr) GTEST_SKIP() << "sanitizer build";
  temp_dir dir;
  dir.write("in.txt", "");
  std::filesystem::resize_file(dir.file("in.txt"), 1500000000);
  run_request request;
  request.program = "/bin/sh";
  request.args = {"-c", "ulimit -v 400000 && exec $VOP_EMULATOR \"$0\" in.txt -s a b", vop_exe()};
  request.cwd = dir.path();
  const run_result r = run_program(request);
  EXPECT_EQ(r.out, error_out("Can not allocate the memory."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt"}));
}

// Reads that fail are not the end of the data: the run ends with the
// can-not-read message and writes nothing.
TEST(ReadFailure, StandardInputThatCannotBeReadIsNoEmptyInput) {
  if (under_launcher()) GTEST_SKIP() << "a directory cannot stand for standard input under the launcher";
  temp_dir dir;
  dir.make_dir("sub");
  for (const std::string outfile : {"out.txt", "-s"}) {
    run_request request;
    request.args = {"-s", outfile, "a", "b"};
    request.cwd = dir.path();
    // Reading a directory fails where reading a file would deliver its bytes.
    request.stdin_path = dir.file("sub");
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, error_out("Can not read the input data.")) << outfile;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
  }
}

// The bytes valgrind counts as lost (definitely or possibly) in its report.
long lost_bytes(const std::string& report) {
  long total = 0;
  for (const std::string kind : {"definitely lost: ", "possibly lost: "}) {
    const std::size_t at = report.find(kind);
    if (at == std::string::npos) continue;
    std::string digits;
    for (std::size_t i = at + kind.size(); i < report.size() && report[i] != ' '; ++i) {
      if (report[i] != ',') digits += report[i];
    }
    total += std::stol(digits);
  }
  return total;
}

// A run that ends on an error after the output began has released the buffer
// its pieces went through, as it does on success, so a leak check shows only
// what is really lost; the smallest such buffer is 4096 bytes.
TEST(Memory, ErrorExitsLeaveNoOutputBufferBehind) {
  if (under_launcher() || under_emulator()) GTEST_SKIP() << "valgrind runs native programs";
  if (std::getenv("ASAN_OPTIONS") != nullptr) GTEST_SKIP() << "sanitizer build";
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
  const struct {
    std::string label;
    std::vector<std::string> args;
    std::string stdout_path;
    std::string message;
  } cases[] = {
      {"a zero byte met on the way", {"in.txt", "out.txt", "a", "b"}, "", "Binary input data. Use the \"-b\" option."},
      {"a zero byte seen before the output",
       {"-o", "in.txt", "twin.txt", "a", "b"},
       "",
       "Binary input data. Use the \"-b\" option."},
      {"standard output fails", {"-b", "in.txt", "-s", "a", "b"}, "/dev/full", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    dir.write("in.txt", std::string("a cat\0 and a dog", 16));
    dir.write("out2.txt", "old");
    std::filesystem::create_hard_link(dir.file("out2.txt"), dir.file("twin.txt"));
    run_request request;
    request.program = "valgrind";
    request.args = {"--leak-check=full", "--show-leak-kinds=definite,possible", vop_exe()};
    request.args.insert(request.args.end(), c.args.begin(), c.args.end());
    request.cwd = dir.path();
    request.stdout_path = c.stdout_path;
    const run_result r = run_program(request);
    // valgrind 3.19 cannot read the DWARF 5 that clang writes, and then
    // counts nothing it can trust; the gcc builds run the check.
    if (r.err.find("corrupted debuginfo") != std::string::npos) GTEST_SKIP() << "valgrind cannot read this build";
    EXPECT_EQ(r.exit_code, 1);
    if (!c.message.empty()) {
      EXPECT_EQ(r.out, error_out(c.message));
    }
    EXPECT_LT(lost_bytes(r.err), 4096) << r.err;
  }
}

}  // namespace
}  // namespace vop_test
