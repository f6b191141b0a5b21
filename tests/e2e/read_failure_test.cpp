// Reads that fail are not the end of the data: the run ends with the
// can-not-read message and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/case_table.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace vop_test {
namespace {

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

}  // namespace
}  // namespace vop_test
