#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The probe is built beside this test program.
vop_test::run_result run_engine_probe(const std::vector<std::string>& args, const std::string& cwd) {
  vop_test::run_request request;
  request.program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "engine_probe").string();
  request.args = args;
  request.cwd = cwd;
  return vop_test::run_program(request);
}

TEST(Core, RunsOnAMadeUpBuffer) {
  vop_test::temp_dir dir;
  const vop_test::run_result r = run_engine_probe({"10", "a", "a", "bb", "-s", "-c"}, dir.path());
  EXPECT_EQ(r.out, std::string(20, 'b') + "\r\nFound: 10 occurence(s).\r\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Core, RefusesAnOutputOver2GiBBeforeWritingAnything) {
  vop_test::temp_dir dir;
  // 100000 occurrences, each growing by 29999 bytes: about 3 GB of output.
  const std::string replace(30000, 'x');
  for (const char* outfile : {"out.bin", "-s"}) {
    const vop_test::run_result r = run_engine_probe({"100000", "a", "a", replace, outfile, "-c"}, dir.path());
    EXPECT_EQ(r.out, "\r\nMemory allocation/write error.\r\n") << outfile;
    EXPECT_EQ(r.exit_code, 1) << outfile;
    EXPECT_EQ(r.err, "") << outfile;
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Core, SizesTheOutputByTheExactLength) {
  // 200 occurrences of a 2-byte find string, each replaced by 30000 bytes:
  // about 26 MB of output, where a bound of data size x (30000 / 2) would
  // have asked for 300 GB.
  vop_test::temp_dir dir;
  const std::string pattern = "ab" + std::string(99998, '-');
  const std::string replace(30000, 'x');
  const vop_test::run_result r = run_engine_probe({"20000000", pattern, "ab", replace, "out.bin", "-c"}, dir.path());
  EXPECT_EQ(r.out, "\r\nFound: 200 occurence(s).\r\n");
  EXPECT_EQ(r.exit_code, 0);
  const std::string out = dir.read("out.bin");
  ASSERT_EQ(out.size(), 20000000u + 200u * 29998u);
  EXPECT_EQ(out.substr(0, 30000), replace);
  EXPECT_EQ(out.substr(30000, 99998), std::string(99998, '-'));
  EXPECT_EQ(out.substr(out.size() - 99998), std::string(99998, '-'));
}

}  // namespace
