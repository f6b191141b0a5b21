// The process-level behaviour of the platform layer, observed from outside:
// bytes on standard output, nothing on standard error, exit codes and
// signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/probe_runner.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace vop_test {
namespace {

struct probe_case {
  std::string label;
  std::vector<std::string> args;
  std::string expected_out;
  int exit_code = 0;
};

void expect_case(const probe_case& c, const run_result& r) {
  SCOPED_TRACE(c.label);
  EXPECT_EQ(r.out, c.expected_out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, c.exit_code);
}

TEST(ConsoleLines, BytesOnStandardOutput) {
  const std::vector<probe_case> cases = {
      {"an empty line is CR LF alone", {"line", ""}, "\r\n"},
      {"text then CR LF", {"line", "Found: 3 occurence(s)."}, "Found: 3 occurence(s).\r\n"},
      {"high bytes go out unchanged", {"line", "\x80\xe4\xff"}, "\x80\xe4\xff\r\n"},
      {"line breaks inside are not translated", {"line", "a\nb\r"}, "a\nb\r\r\n"},
      {"nothing before the console is opened", {"line-before-open"}, ""},
      {"fatal error", {"fatal", "No data input."}, "\r\nNo data input.\r\n", 1},
  };
  for (const auto& c : cases) expect_case(c, run_probe(c.args));
}

TEST(ConsoleLines, LongLinesComeOutWhole) {
  // Around the size of the line buffer on the stack, and far beyond it.
  for (int length : {1021, 1022, 1023, 100000}) {
    const run_result r = run_probe({"line-of-length", std::to_string(length)});
    expect_case({"length " + std::to_string(length), {}, std::string(length, 'L') + "\r\n"}, r);
  }
}

TEST(RawStreams, OutputAndLinesKeepTheirOrder) {
  const run_result r = run_probe({"output-then-line", "3000000"});
  expect_case({"three megabytes, then a line", {}, std::string(3000000, 'o') + "|3000000\r\n"}, r);
}

TEST(RawStreams, InputArrivesWhole) {
  std::string input;
  for (int i = 0; i < 300000; ++i) input.push_back(static_cast<char>(i % 251));
  run_request request = probe_request({"echo-input"});
  request.input = input;
  expect_case({"input echoed", {}, input}, run_program(request));

  request.input.clear();
  request.close_stdin = true;
  expect_case({"closed input reads as empty", {}, ""}, run_program(request));
}

TEST(Faults, BecomeAMessageAndExitCodeOne) {
  const std::string memory = "\r\nMemory allocation/write error.\r\n";
  const std::string unknown = "\r\nAn unknown error occured.\r\n";
  const std::vector<probe_case> cases = {
      {"memory access fault", {"memory-fault"}, memory, 1},
      {"stack overflow", {"stack-overflow"}, memory, 1},
      {"integer division by zero", {"divide-by-zero"}, unknown, 1},
      {"C++ allocation beyond memory", {"new-exhausted"}, memory, 1},
      {"exception nobody catches", {"uncaught-exception"}, unknown, 1},
      {"a fault while reporting one ends quietly", {"fault-while-reporting"}, "", 1},
  };
  for (const auto& c : cases) {
    const run_result r = run_probe(c.args);
    // Some processors (64-bit ARM) do not fault on an integer division by
    // zero: the quotient is 0, and there is nothing to report.
    if (c.args[0] == "divide-by-zero" && r.out == "0\r\n") continue;
    expect_case(c, r);
  }
}

TEST(StandardDescriptors, ClosedOnesAreReopenedOnTheNullDevice) {
  temp_dir dir;
  dir.write("in.txt", "data");
  struct variant {
    bool close_stdin, close_stdout;
    std::string closed;
  };
  for (const variant& v : {variant{false, true, "1"}, variant{true, true, "01"}, variant{true, false, "0"}}) {
    run_request request = probe_request({"standard-descriptors", dir.file("in.txt"), v.closed});
    request.close_stdin = v.close_stdin;
    request.close_stdout = v.close_stdout;
    const run_result r = run_program(request);
    // With standard output on the null device the message is lost, and the
    // exit code is still that of the error.
    const std::string out = v.close_stdout ? "" : "to the null device\r\n\r\nNo data input.\r\n";
    expect_case({"closed: " + v.closed, {}, out, 1}, r);
  }
}

TEST(StandardDescriptors, ExitCodesHoldWithoutStandardOutput) {
  for (const auto& args : {std::vector<std::string>{"exit", "0"}, std::vector<std::string>{"line", "x"}}) {
    run_request request = probe_request(args);
    request.close_stdout = true;
    expect_case({args[0], {}, "", 0}, run_program(request));
  }
  run_request request = probe_request({"fatal", "No data input."});
  request.close_stdout = true;
  expect_case({"fatal", {}, "", 1}, run_program(request));
}

TEST(ConsoleEvents, EndWithTheSignalAndNoMessage) {
  temp_dir dir;
  dir.write("open.txt", "held open");
  for (const std::string name : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(name);
    const run_result r = run_probe({"raise", name, dir.file("open.txt")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.signal, signal_number(name));
  }
}

TEST(ConsoleEvents, RemoveTheTemporaryOutfile) {
  for (const std::string name : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(name);
    temp_dir dir;
    dir.write("out.txt", "before");
    run_result r = run_probe({"signal-while-replacing", name, dir.file("out.txt")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.signal, signal_number(name));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(dir.read("out.txt"), "before");

    temp_dir empty;
    r = run_probe({"signal-while-replacing", name, empty.file("new.txt")});
    EXPECT_EQ(r.signal, signal_number(name));
    EXPECT_TRUE(empty.entries().empty());
  }
}

// The links into the descriptor table lead to a pipe here, which has no path
// to resolve to: the stream itself is written.
TEST(LinkedStreams, StandardOutputByName) {
  for (const std::string name : {"/dev/stdout", "/dev/fd/1"}) {
    const run_result r = run_probe({"replace", name, "data;"});
    EXPECT_EQ(r.out, "data;written\r\n") << name;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

}  // namespace
}  // namespace vop_test
