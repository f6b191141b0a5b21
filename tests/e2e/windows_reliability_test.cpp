// What the fault seam cannot show of the Windows build, under Wine: a file
// another program holds open, and runs that write one file at once. The
// outfile comes out complete or as it was, and no file is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

// The name a Windows program gives a path of this system under Wine.
std::string drive_path(const std::string& unix_path) {
  std::string out = "Z:" + unix_path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

TEST(WindowsOutfile, AFileHeldOpenIsWrittenWhereItStands) {
  if (!under_launcher()) GTEST_SKIP() << "the Windows build under Wine";
  // The holder lets the file be written but not renamed over, so the
  // complete output is copied into it where it stands.
  temp_dir dir;
  dir.write("in.txt", "xa");
  dir.write("out.txt", "a longer old content");
  const std::string command = std::string(std::getenv("VOP_LAUNCHER")) + " '" + beside_vop("hold_open.exe") + "' '" +
                              drive_path(dir.file("out.txt")) + "' '" + drive_path(dir.file("held")) + "'";
  FILE* holder = popen(command.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  for (int wait = 0; wait < 600 && !dir.exists("held"); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(dir.exists("held")) << "the holder did not open the file";
  const run_result r = run_vop({"-o", "in.txt", "out.txt", "a", "b"}, dir.path());
  pclose(holder);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("out.txt"), "xb");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"held", "in.txt", "out.txt"}));
}

TEST(WindowsOutfile, RunsWritingOneFileInPlaceNeverMix) {
  if (!under_launcher()) GTEST_SKIP() << "the Windows build under Wine";
  // Eight runs write outputs of eight lengths into one hard-linked file at
  // once. The file is open for writing to one run at a time (the others
  // find it shared for reading only and wait their turn), and it ends as one
  // of the outputs, whole.
  temp_dir dir;
  dir.write("in.txt", std::string(200000, 'a'));
  dir.write("out.txt", "old");
  ASSERT_EQ(link(dir.file("out.txt").c_str(), dir.file("twin.txt").c_str()), 0);
  std::set<std::string> outputs;
  std::vector<std::thread> runs;
  for (int i = 1; i <= 8; ++i) {
    const std::string replacement(static_cast<std::size_t>(i), static_cast<char>('a' + i));
    outputs.insert(std::string(200000 * replacement.size(), replacement[0]));
    runs.emplace_back([&dir, replacement] {
      const run_result r = run_vop({"-o", "in.txt", "out.txt", "a", replacement}, dir.path());
      EXPECT_EQ(r.exit_code, 0) << replacement;
      EXPECT_EQ(r.out, "") << replacement;
      EXPECT_EQ(r.err, "");
    });
  }
  for (auto& run : runs) run.join();
  const std::string result = dir.read("out.txt");
  EXPECT_EQ(outputs.count(result), 1u) << "a mixed or partial output of " << result.size() << " bytes";
  EXPECT_TRUE(dir.read("twin.txt") == result);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "twin.txt"}));
}

}  // namespace
}  // namespace vop_test
