// An outfile reached only through a link that leads to no name: the program
// cannot put a new file in its place, so it writes the file itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/scenarios.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace vop_test {
namespace {

TEST(LinkToNoName, ADeletedFileOnADescriptorIsWrittenInPlace) {
  if (under_launcher()) GTEST_SKIP() << "descriptors by name are a POSIX matter";
  temp_dir dir;
  const std::string text = "colour, colour everywhere\n";
  dir.write("in.txt", text);
  dir.write("gone.txt", "the old content, longer than the new one\n");
  // The shell keeps the file open on descriptor 3 and removes its name; the
  // program writes it through /dev/fd/3, then the shell reads it back.
  run_request request;
  request.program = "/bin/sh";
  request.cwd = dir.path();
  request.args = {
      "-c",
      "exec 3<>gone.txt && rm gone.txt && $VOP_EMULATOR \"$VOP\" -o in.txt /dev/fd/3 colour color; echo \"exit $?\"; "
      "cat <&3"};
  request.env = {"VOP=" + vop_exe()};
  const run_result r = run_program(request);
  EXPECT_EQ(r.out, "exit 0\n" + replaced(text, "colour", "color"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
}

}  // namespace
}  // namespace vop_test
