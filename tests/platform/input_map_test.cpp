// The input mapped instead of read: where it is, where it is not, and a file
// that shrinks under the mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/probe_runner.h"
#include "tests/support/messages.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace vop_test {
namespace {

const std::string data(100000, 'd');

run_result run_in(const temp_dir& dir, const std::vector<std::string>& args) {
  run_request request = probe_request(args);
  request.cwd = dir.path();
  return run_program(request);
}

// The probe's standard output through the shell, so that it can be a file.
run_result run_shell(const temp_dir& dir, const std::string& command) {
  run_request request;
  request.program = "/bin/sh";
  request.args = {"-c", command, platform_probe()};
  request.cwd = dir.path();
  return run_program(request);
}

// The run ends with the infile's can-not-read message, and what it wrote is
// taken back: the outfile is as it was, or gone when the run made it.
TEST(MappedInput, ShrinkingUnderTheMappingEndsWithTheReadMessage) {
  const std::string refusal = error_out("Can not read the infile: \"in.txt\"");
  const struct {
    std::string label, mode;
    bool outfile_before;
  } cases[] = {
      {"new outfile", "create", false},
      {"replaced outfile", "overwrite", true},
      {"appended outfile", "append", true},
      {"appended new outfile", "append", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    dir.write("in.txt", data);
    if (c.outfile_before) dir.write("out.txt", "old");
    const run_result r = run_in(dir, {"shrink-under-mapping", "in.txt", "out.txt", c.mode});
    EXPECT_EQ(r.out, refusal);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), c.outfile_before ? (std::vector<std::string>{"in.txt", "out.txt"})
                                              : (std::vector<std::string>{"in.txt"}));
    if (c.outfile_before) {
      EXPECT_EQ(dir.read("out.txt"), "old");
    }
  }
}

TEST(MappedInput, StandardOutputIsCutBackBeforeTheMessage) {
  const std::string refusal = error_out("Can not read the infile: \"in.txt\"");
  for (const std::string redirect : {">", ">>"}) {
    SCOPED_TRACE(redirect);
    temp_dir dir;
    dir.write("in.txt", data);
    dir.write("out.txt", "old");
    const run_result r =
        run_shell(dir, "$VOP_EMULATOR \"$0\" shrink-under-mapping in.txt -s " + redirect + " out.txt; echo $?");
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(dir.read("out.txt"), (redirect == ">" ? "" : "old") + refusal);
  }
}

TEST(MappedInput, NotWhereTheOutputCouldNotBeTakenBack) {
  temp_dir dir;
  dir.write("in.txt", data);
  dir.write("other.txt", "x");
  make_fifo(dir.file("pipe"));
  // Standard output is a pipe here.
  EXPECT_EQ(run_in(dir, {"shrink-under-mapping", "in.txt", "-s", "create"}).out, "not mapped\r\n");
  // The outfile is a pipe.
  EXPECT_EQ(run_in(dir, {"shrink-under-mapping", "in.txt", "pipe", "overwrite"}).out, "not mapped\r\n");
  // Standard output that writes over a file's old bytes, or is the infile.
  EXPECT_EQ(
      run_shell(dir, "$VOP_EMULATOR \"$0\" shrink-under-mapping in.txt -s create 1<>other.txt; cat other.txt").out,
      "not mapped\r\n");
  EXPECT_EQ(
      run_shell(dir, "$VOP_EMULATOR \"$0\" shrink-under-mapping in.txt -s create >>in.txt; tail -c 12 in.txt").out,
      "not mapped\r\n");
  EXPECT_EQ(dir.read("in.txt"), data + "not mapped\r\n");
}

// Standard input from a file, mapped from where its position stands; the
// position then stands at the end, as after reading it all.
TEST(MappedInput, StandardInputFromAFile) {
  temp_dir dir;
  dir.write("in.txt", "0123456789abcdef");
  const std::string skip = "dd bs=10 count=1 of=/dev/null 2>/dev/null; ";
  EXPECT_EQ(run_shell(dir, "{ " + skip + "$VOP_EMULATOR \"$0\" map-standard-input 100 out.txt; cat; } <in.txt").out,
            "6\r\nabcdef");
  // More than the largest input: not mapped, and the count tells.
  EXPECT_EQ(run_shell(dir, "$VOP_EMULATOR \"$0\" map-standard-input 15 out.txt <in.txt").out, "not mapped 16\r\n");
  EXPECT_EQ(run_shell(dir, "echo piped | $VOP_EMULATOR \"$0\" map-standard-input 100 out.txt").out, "not mapped 0\r\n");
  EXPECT_EQ(run_shell(dir, "$VOP_EMULATOR \"$0\" map-standard-input 100 out.txt </dev/null").out, "not mapped 0\r\n");
}

}  // namespace
}  // namespace vop_test
