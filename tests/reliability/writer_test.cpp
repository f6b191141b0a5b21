// Where the piece writer's thread writes the output: the fault plan's
// threads log takes every call made by another thread than the main one.
// With two CPUs or more, the pieces of a long output are written from there,
// and none of the calls that open, close or put back the outfile are; pinned
// to one CPU, or told not to, the run makes every call on its main thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace vop_test {
namespace {

// The test process pinned to its first CPU while it lives; the programs it
// starts inherit that.
class pinned_to_one_cpu {
 public:
  pinned_to_one_cpu() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~pinned_to_one_cpu() { sched_setaffinity(0, sizeof before_, &before_); }
  pinned_to_one_cpu(const pinned_to_one_cpu&) = delete;
  pinned_to_one_cpu& operator=(const pinned_to_one_cpu&) = delete;

 private:
  cpu_set_t before_{};
};

int cpus_of_this_process() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// How a run ended: its exit code, the end of what it printed, the outfile
// and what the directory holds.
struct observed_ending {
  int exit_code = 0;
  std::string output_end;
  std::string outfile;
  std::vector<std::string> entries;
};

struct traced_run {
  run_result run;
  std::string output;        // the outfile, or standard output
  std::string second_calls;  // the calls made off the main thread
};

traced_run run_traced(const std::string& input, const std::vector<std::string>& args, const std::string& plan,
                      bool pinned, bool stdout_to_file = false) {
  temp_dir dir;
  temp_dir side;
  dir.write("in.txt", input);
  run_request request;
  request.program = seam_exe();
  request.args = args;
  request.cwd = dir.path();
  if (stdout_to_file) request.stdout_path = side.file("standard-output");
  request.env = {"VOP_FAULT_PLAN=" + plan + "threads=" + side.file("threads")};
  traced_run traced;
  if (pinned) {
    const pinned_to_one_cpu pin;
    traced.run = run_program(request);
  } else {
    traced.run = run_program(request);
  }
  traced.output = dir.exists("out.txt") ? dir.read("out.txt")
                  : stdout_to_file      ? side.read("standard-output")
                                        : traced.run.out;
  traced.second_calls = side.exists("threads") ? side.read("threads") : "";
  return traced;
}

// Every call off the main thread is a write of a piece.
bool only_writes(const std::string& calls, const std::string& write) {
  std::size_t count = 0;
  for (std::size_t from = 0; from < calls.size(); from += write.size() + 1) {
    if (calls.compare(from, write.size() + 1, write + "\n") != 0) return false;
    ++count;
  }
  return count >= 2;
}

TEST(PieceWriter, WritesThePiecesOnASecondThreadWhereTwoCpusAre) {
  if (under_launcher()) GTEST_SKIP() << "the CPU affinity of POSIX processes";
  std::string input;
  while (input.size() < (20u << 20)) input += "colour and Colour, colour\nno match on this line\n";
  const std::string output = replaced(input, "colour", "color");
  const struct {
    std::string label;
    std::vector<std::string> args;
    std::string write;
    bool to_file;  // standard output a file
    bool beside;   // written off the main thread where two CPUs are
  } routes[] = {
      {"a new outfile", {"in.txt", "out.txt", "colour", "color"}, "write", false, true},
      {"standard output, a file", {"in.txt", "-s", "colour", "color"}, "write", true, true},
      // Whoever reads the pipe takes the pieces beside the pass already.
      {"standard output, a pipe", {"in.txt", "-s", "colour", "color"}, "write", false, false},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.label);
    if (cpus_of_this_process() >= 2) {
      const traced_run beside = run_traced(input, route.args, "", false, route.to_file);
      EXPECT_EQ(beside.run.exit_code, 0);
      EXPECT_EQ(beside.output, output);
      if (route.beside) {
        EXPECT_TRUE(only_writes(beside.second_calls, route.write)) << beside.second_calls;
      } else {
        EXPECT_EQ(beside.second_calls, "");
      }
    }
    // Pinned to one CPU, it writes on its main thread (the portable route
    // counts the CPUs online, which knows nothing of the pinning).
    if (!on_portable_posix_route()) {
      const traced_run pinned = run_traced(input, route.args, "", true, route.to_file);
      EXPECT_EQ(pinned.output, output);
      EXPECT_EQ(pinned.second_calls, "");
    }
    const traced_run off = run_traced(input, route.args, "writer=off;", false, route.to_file);
    EXPECT_EQ(off.output, output);
    EXPECT_EQ(off.second_calls, "");
    // Forced on, it writes beside the pass on one CPU too, and the output is
    // the same.
    const traced_run forced = run_traced(input, route.args, "writer=on;", true, route.to_file);
    EXPECT_EQ(forced.output, output);
    EXPECT_TRUE(only_writes(forced.second_calls, route.write)) << forced.second_calls;
  }
}

// A write failing while the pass runs ahead, with or without a zero byte in
// the data before or after that piece: the run ends as it does when the pass
// writes each piece itself, with the same message (binary data is refused
// before a failed write) and the outfile as it was.
TEST(PieceWriter, AFailedWriteEndsAsWithoutTheWriter) {
  if (under_launcher()) GTEST_SKIP() << "POSIX call names";
  std::string text;
  while (text.size() < 3000000) text += "colour and Colour, colour\nno match on this line\n";
  const std::string old_content = "the old content\n";
  const struct {
    std::string label;
    std::vector<std::string> args;
  } routes[] = {
      {"a new outfile", {"in.txt", "out.txt", "colour", "color"}},
      {"a replaced outfile", {"-o", "in.txt", "out.txt", "colour", "colors"}},
      {"an append", {"-a", "in.txt", "out.txt", "c", "d"}},
      {"standard output", {"in.txt", "-s", "colour", "color"}},
  };
  const std::size_t no_zero = std::string::npos;
  for (const auto& route : routes) {
    for (const std::size_t zero_at : {no_zero, std::size_t{500000}, std::size_t{1500000}, std::size_t{2999999}}) {
      for (const std::string failure : {"fail=write#1:EIO;", "fail=write#2:ENOSPC;", "fail=write#1:SHORT;"}) {
        SCOPED_TRACE(route.label + ", zero byte at " + std::to_string(zero_at) + ", " + failure);
        std::string input = text;
        if (zero_at != no_zero) input[zero_at] = '\0';
        observed_ending endings[2];
        for (int beside = 0; beside < 2; ++beside) {
          temp_dir dir;
          dir.write("in.txt", input);
          if (route.args[0] != "in.txt") dir.write("out.txt", old_content);
          run_request request;
          request.program = seam_exe();
          request.args = route.args;
          request.cwd = dir.path();
          request.env = {"VOP_FAULT_PLAN=" + failure + (beside ? "writer=on" : "writer=off")};
          const run_result r = run_program(request);
          endings[beside] = {r.exit_code, r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0),
                             dir.exists("out.txt") ? dir.read("out.txt") : "", dir.entries()};
        }
        EXPECT_EQ(endings[1].exit_code, endings[0].exit_code);
        EXPECT_EQ(endings[1].output_end, endings[0].output_end);
        EXPECT_TRUE(endings[1].outfile == endings[0].outfile);
        EXPECT_EQ(endings[1].entries, endings[0].entries);
      }
    }
  }
}

}  // namespace
}  // namespace vop_test
