// What the fault seam cannot show by failing a call: a signal, or another
// process, at a chosen moment of a run. The program with the seam pauses
// before a given call (the plan's pause), and the test acts on it there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"
#include "tests/support/messages.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

const std::string text = "colour and colour\nand more colour\n";
const std::string old_content = "the old content of the outfile\n";

std::int64_t size_of(const std::string& path) {
  struct stat entry {};
  return stat(path.c_str(), &entry) == 0 ? static_cast<std::int64_t>(entry.st_size) : -1;
}

// A run of the seam build that pauses before the given call ("write#3": the
// third write), or with when "after" once it has returned. The plan may fail
// calls too (plan, "fail=...;"). While it waits, act(pid) runs; the run goes
// on once act has returned.
run_result run_paused(const temp_dir& dir, const std::vector<std::string>& args, const std::string& call,
                      const std::function<void(int)>& act, const std::string& when = "pause",
                      const std::string& plan = "", const std::string& stdin_path = "") {
  temp_dir side;
  const std::string pipe = side.file("pause");
  make_fifo(pipe);
  run_request request;
  request.program = seam_exe();
  request.args = args;
  request.cwd = dir.path();
  request.stdin_path = stdin_path;
  request.env = {"VOP_FAULT_PLAN=" + plan + when + "=" + call + ":" + pipe};
  request.deadline_seconds = 300;
  request.while_running = [&](int pid) {
    // The open returns once the program has reached the pause.
    const int fd = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    act(pid);
    if (fd >= 0) close(fd);
  };
  return run_program(request);
}

TEST(HeldSignals, TerminationDuringAnInPlaceWriteWaitsUntilTheWriteIsComplete) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  temp_dir dir;
  dir.write("in.txt", text);
  dir.write("out.txt", old_content);
  fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
  std::int64_t size_while_paused = -1;
  const run_result r = run_paused(dir, {"-o", "in.txt", "out.txt", "colour", "color"}, "pwrite#1", [&](int pid) {
    size_while_paused = size_of(dir.file("out.txt"));
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The room for the new content was secured before the first byte changed.
  EXPECT_EQ(size_while_paused, static_cast<std::int64_t>(replaced(text, "colour", "color").size()));
  EXPECT_EQ(dir.read("out.txt"), replaced(text, "colour", "color"));
  EXPECT_EQ(dir.read("twin.txt"), replaced(text, "colour", "color"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "twin.txt"}));
}

// The output is just under 2 GiB, written in many pieces; the signal comes
// while the 64th piece is about to go out.
TEST(HeldSignals, TerminationDuringALargeAppendCutsItBack) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  const std::string input(64 << 20, 'a');
  const std::string replacement(31, 'b');
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(existing ? "existing" : "new") + " outfile, signal " + std::to_string(signal_number));
      temp_dir dir;
      dir.write("in.txt", input);
      if (existing) dir.write("out.txt", old_content);
      std::int64_t size_while_paused = -1;
      const run_result r = run_paused(dir, {"-a", "in.txt", "out.txt", "a", replacement}, "write#64", [&](int pid) {
        size_while_paused = size_of(dir.file("out.txt"));
        kill(pid, signal_number);
      });
      EXPECT_EQ(r.signal, signal_number);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      // The append was under way when the signal came.
      EXPECT_GT(size_while_paused, existing ? static_cast<std::int64_t>(old_content.size()) : 0);
      if (existing) {
        EXPECT_EQ(dir.read("out.txt"), old_content);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
      } else {
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
      }
    }
  }
}

// The piece writer writes the output on a thread of its own while the pass
// fills the next piece; a signal is handled on the main thread. One that
// comes while the writer is inside a write (held before the call, or after
// it returned) waits for that write before the outfile is put back, and the
// writer starts no other: the outfile is then as it was, with nothing of the
// run joined to it. Written in place, the signal waits for the whole write.
TEST(HeldSignals, ASignalWhileTheWriterIsInAWritePutsTheOutfileBackWhole) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  std::string input;
  while (input.size() < 2200000) input += text;  // three pieces
  const std::string output = replaced(input, "colour", "color");
  const struct {
    std::string label;
    std::vector<std::string> args;
    bool existing, linked;
    std::string call;
  } cases[] = {
      {"append to an existing file", {"-a", "in.txt", "out.txt", "colour", "color"}, true, false, "write#2"},
      {"append to a new file", {"-a", "in.txt", "out.txt", "colour", "color"}, false, false, "write#2"},
      {"replaced", {"-o", "in.txt", "out.txt", "colour", "color"}, true, false, "write#2"},
      {"created", {"in.txt", "out.txt", "colour", "color"}, false, false, "write#2"},
      {"in place", {"-o", "in.txt", "out.txt", "colour", "color"}, true, true, "pwrite#2"},
  };
  for (const auto& c : cases) {
    for (const std::string when : {"pause", "after"}) {
      for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(c.label + ", " + when + " " + c.call + ", signal " + std::to_string(signal_number));
        temp_dir dir;
        temp_dir side;
        dir.write("in.txt", input);
        if (c.existing) dir.write("out.txt", old_content);
        if (c.linked) fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
        const std::string log = side.file("log");
        std::string undone_while_held;
        const run_result r = run_paused(
            dir, c.args, c.call,
            [&](int pid) {
              kill(pid, signal_number);
              // Time for a handler that did not wait to cut back or remove.
              usleep(200 * 1000);
              const std::string calls = side.read("log");
              for (const char* undo : {"\nftruncate\n", "\nunlinkat\n"}) {
                if (calls.find(undo) != std::string::npos) undone_while_held += undo;
              }
            },
            when, "writer=on;log=" + log + ";");
        EXPECT_EQ(undone_while_held, "");
        EXPECT_EQ(r.signal, signal_number);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        if (c.linked) {
          EXPECT_EQ(dir.read("out.txt"), output);
          EXPECT_EQ(dir.read("twin.txt"), output);
          EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "twin.txt"}));
        } else if (c.existing) {
          EXPECT_EQ(dir.read("out.txt"), old_content);
          EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
        } else {
          EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
        }
      }
    }
  }
}

// The temporary file has no name until it is complete, so not even a kill
// that nothing can catch leaves it behind. Built on plain POSIX calls, the
// program names its temporary file from the start: a kill leaves that one
// file, and the outfile as it was.
TEST(HeldSignals, NoTemporaryFileOutlivesAKill) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    for (const std::string option : {"-o", "-c"}) {
      SCOPED_TRACE(option + " and signal " + std::to_string(signal_number));
      temp_dir dir;
      dir.write("in.txt", text);
      if (option == "-o") dir.write("out.txt", old_content);
      const run_result r = run_paused(dir, {option, "in.txt", "out.txt", "colour", "color"}, "write#1",
                                      [&](int pid) { kill(pid, signal_number); });
      EXPECT_EQ(r.signal, signal_number);
      std::vector<std::string> entries = dir.entries();
      if (on_portable_posix_route() && signal_number == SIGKILL) {
        const auto left = std::find_if(entries.begin(), entries.end(),
                                       [](const std::string& name) { return name.starts_with(".vop-"); });
        ASSERT_NE(left, entries.end());
        entries.erase(left);
      }
      if (option == "-o") {
        EXPECT_EQ(dir.read("out.txt"), old_content);
        EXPECT_EQ(entries, (std::vector<std::string>{"in.txt", "out.txt"}));
      } else {
        EXPECT_EQ(entries, std::vector<std::string>{"in.txt"});
      }
    }
  }
}

// A pipe streamed into a temporary outfile: a signal that comes once pieces
// of the output were written, while more of the input is still to come,
// leaves neither the outfile nor the temporary file (on the portable route,
// which names its temporary file from the start, a kill leaves that one).
TEST(HeldSignals, TerminationWhileAPipeIsStreamedLeavesNoFile) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  const scenario streamed = torture_scenarios().back();
  ASSERT_EQ(streamed.name, "streamed_input");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(existing ? "existing" : "new") + " outfile, signal " + std::to_string(signal_number));
      temp_dir dir;
      if (existing) dir.write("out.txt", old_content);
      // Fed through a named pipe by a thread of its own, as the run stops
      // to be signalled before its input is all there.
      temp_dir side;
      const std::string fifo = side.file("input");
      make_fifo(fifo);
      void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
      std::thread feeder([&] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t fed = 0; fd >= 0 && fed < streamed.input.size();) {
          const ssize_t n = write(fd, streamed.input.data() + fed, streamed.input.size() - fed);
          if (n <= 0) break;
          fed += static_cast<std::size_t>(n);
        }
        if (fd >= 0) close(fd);
      });
      const run_result r = run_paused(
          dir, {"-o", "-s", "out.txt", "colour", "color"}, "write#1", [&](int pid) { kill(pid, signal_number); },
          "after", "", fifo);
      feeder.join();
      signal(SIGPIPE, old_pipe);
      EXPECT_EQ(r.signal, signal_number);
      EXPECT_EQ(r.out, "");
      std::vector<std::string> entries = dir.entries();
      if (on_portable_posix_route() && signal_number == SIGKILL) {
        std::erase_if(entries, [](const std::string& name) { return name.starts_with(".vop-"); });
      }
      if (existing) {
        EXPECT_EQ(dir.read("out.txt"), old_content);
        EXPECT_EQ(entries, std::vector<std::string>{"out.txt"});
      } else {
        EXPECT_TRUE(entries.empty());
      }
    }
  }
}

// The writer of a streamed pipe that dies half-way only ends the input early:
// what it wrote is the input, and the run completes with it.
TEST(StreamedPipe, AWriterThatDiesEndsTheInput) {
  if (under_launcher()) GTEST_SKIP() << "a POSIX shell writes the pipe";
  const scenario streamed = torture_scenarios().back();
  ASSERT_EQ(streamed.name, "streamed_input");
  temp_dir dir;
  dir.write("all.txt", streamed.input);
  const std::size_t sent = 1200000;
  run_request request;
  request.program = "/bin/bash";
  request.args = {"-c",
                  "{ head -c " + std::to_string(sent) +
                      " all.txt; kill -9 $BASHPID; } | exec $VOP_EMULATOR \"$0\" -s out.txt colour color",
                  vop_exe()};
  request.cwd = dir.path();
  const run_result r = run_program(request);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("out.txt"), replaced(streamed.input.substr(0, sent), "colour", "color"));
}

// The call that makes a new outfile is the one moment the file is there but
// not yet recorded for removal: a signal that arrives as it returns waits
// until the record is made, and the file goes. The third open is the
// append's first, which finds no file; the fourth makes it. Without a
// temporary file a new outfile is made in place by the fourth open as well
// (on the portable route, which tries no unnamed file, by the third).
TEST(HeldSignals, TerminationAsANewOutfileIsMadeRemovesIt) {
  if (under_launcher()) GTEST_SKIP() << "POSIX signals; console events are swept for the Windows build";
  const bool portable = on_portable_posix_route();
  const struct {
    std::string label;
    std::vector<std::string> args;
    std::string plan;
    std::string made_by;
  } cases[] = {
      {"append", {"-a", "in.txt", "out.txt", "colour", "color"}, "", "open#4"},
      {"made in place",
       {"in.txt", "out.txt", "colour", "color"},
       portable ? "fail=openat#2:EMFILE;" : "fail=open#3:EMFILE;fail=openat#2:EMFILE;",
       portable ? "open#3" : "open#4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    dir.write("in.txt", text);
    const run_result r = run_paused(
        dir, c.args, c.made_by, [](int pid) { kill(pid, SIGTERM); }, "after", c.plan);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
  }
}

// A replaced outfile needs a second name for a moment: the unnamed file is
// linked to a temporary name and renamed over the outfile. Nothing may come
// between the two calls, so that a kill finds the second name for as short a
// time as can be. (On the portable route the temporary file has its name
// from the start.)
TEST(HeldSignals, TheTemporaryNameLastsFromTheLinkToTheNextCall) {
  if (under_launcher()) GTEST_SKIP() << "POSIX calls";
  if (on_portable_posix_route()) GTEST_SKIP() << "no unnamed temporary file on this route";
  temp_dir dir;
  temp_dir side;
  dir.write("in.txt", text);
  dir.write("out.txt", old_content);
  run_request request;
  request.program = seam_exe();
  request.args = {"-o", "in.txt", "out.txt", "colour", "color"};
  request.cwd = dir.path();
  request.env = {"VOP_FAULT_PLAN=log=" + side.file("log")};
  const run_result r = run_program(request);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("out.txt"), replaced(text, "colour", "color"));
  const std::string log = side.read("log");
  const std::size_t link = log.find("\nlinkat\n");
  ASSERT_NE(link, std::string::npos) << log;
  EXPECT_EQ(log.substr(link, 17), "\nlinkat\nrenameat\n") << log;
}

// A file that shrinks after its size was taken. Read, the read comes up
// short (standard output, a pipe here, is never written from a mapped
// input); mapped, the bytes the pass has yet to reach are gone, before the
// mapping is made or after the first piece of the output went out. Each
// time the can-not-read message, and no outfile.
TEST(ChangingInfile, AFileThatShrinksWhileItIsReadIsAFailedRead) {
  if (under_launcher()) GTEST_SKIP() << "the pause needs a named pipe that Wine waits on";
  std::string large;
  while (large.size() < (3u << 20)) large += text;
  const struct {
    std::string label;
    std::vector<std::string> args;
    std::string data, pause;
    std::string plan = "";
  } cases[] = {
      {"read", {"in.txt", "-s", "colour", "color"}, text + text, "read#1"},
      {"mapped", {"-o", "in.txt", "out.txt", "colour", "color"}, text + text, "mmap#1"},
      // The lost bytes read as zeros in the file's last page: no fault, and
      // with -b no refusal either.
      {"mapped, -b", {"-b", "-o", "in.txt", "out.txt", "colour", "color"}, text + text, "mmap#1"},
      {"mapped, while the output is written", {"-o", "in.txt", "out.txt", "colour", "color"}, large, "write#1"},
      // The pass runs ahead of the writer into the lost bytes; the writer is
      // kept from writing more before the message.
      {"mapped, while the writer thread writes",
       {"-o", "in.txt", "out.txt", "colour", "color"},
       large,
       "write#1",
       "writer=on;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    dir.write("in.txt", c.data);
    const run_result r = run_paused(
        dir, c.args, c.pause, [&](int) { fs::resize_file(dir.file("in.txt"), c.data.size() / 2); }, "pause", c.plan);
    EXPECT_EQ(r.out, error_out("Can not read the infile: \"in.txt\""));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
  }
}

// Written in place, the outfile needs the output's length first; the infile
// shrinks after it was counted (the pause is at the lock the in-place write
// takes), so the output no longer has that length. What failed is the read,
// and the outfile is as it was.
TEST(ChangingInfile, AFileThatShrinksUnderAnInPlaceWriteIsAFailedRead) {
  if (under_launcher()) GTEST_SKIP() << "the pause needs a named pipe that Wine waits on";
  temp_dir dir;
  const std::string data = text + text;
  dir.write("in.txt", data);
  dir.write("out.txt", old_content);
  fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
  const run_result r = run_paused(dir, {"-o", "in.txt", "out.txt", "colour", "color"}, "flock#1",
                                  [&](int) { fs::resize_file(dir.file("in.txt"), data.size() / 2); });
  EXPECT_EQ(r.out, error_out("Can not read the infile: \"in.txt\""));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("out.txt"), old_content);
  EXPECT_EQ(dir.read("twin.txt"), old_content);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "twin.txt"}));
}

}  // namespace
}  // namespace vop_test
