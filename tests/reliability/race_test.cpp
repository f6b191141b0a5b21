// Runs of the real program that race for one outfile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/scenarios.h"
#include "tests/support/messages.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

constexpr int runners = 16;

// Starts the runs of the program together from one shell, each with its
// arguments; their standard output and exit code land in out.N and code.N
// in the side directory.
void race(const temp_dir& dir, const temp_dir& side, const std::vector<std::vector<std::string>>& runs) {
  std::string script = "cd '" + dir.path() + "' || exit 9\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    script += "( $VOP_EMULATOR \"$VOP\"";
    for (const std::string& arg : runs[i]) script += " '" + arg + "'";
    script += " > '" + side.file("out." + std::to_string(i)) + "'; echo $? > '" +
              side.file("code." + std::to_string(i)) + "' ) &\n";
  }
  script += "wait\n";
  run_request request;
  request.program = "/bin/sh";
  request.args = {"-c", script};
  request.env = {"VOP=" + vop_exe()};
  const run_result r = run_program(request);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::string colour_text(std::size_t lines, const std::string& tag) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "colour " + tag + " " + std::to_string(i) + "\n";
  return text;
}

TEST(Race, OnlyOneOfManyCreatorsMakesTheOutfile) {
  if (under_launcher()) GTEST_SKIP() << "the shell starts native programs only";
  // Large enough that every run has passed the existence check before the
  // first one puts its outfile in place.
  const std::string input = colour_text(200000, "x");
  for (int round = 0; round < 3; ++round) {
    temp_dir dir;
    temp_dir side;
    dir.write("r.txt", input);
    race(dir, side, std::vector<std::vector<std::string>>(runners, {"r.txt", "race.txt", "colour", "color"}));
    int made = 0;
    for (int i = 0; i < runners; ++i) {
      const std::string code = side.read("code." + std::to_string(i));
      const std::string out = side.read("out." + std::to_string(i));
      if (code == "0\n") {
        ++made;
        EXPECT_EQ(out, "");
      } else {
        EXPECT_EQ(code, "1\n");
        EXPECT_EQ(out, error_out("The outfile \"race.txt\" already exists."));
      }
    }
    EXPECT_EQ(made, 1) << "round " << round;
    EXPECT_TRUE(dir.read("race.txt") == replaced(input, "colour", "color"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"r.txt", "race.txt"}));
  }
}

// A file with two names is written in place; runs that overwrite it at the
// same time take turns, so it ends up holding one run's output whole.
TEST(Race, InPlaceWritesDoNotInterleave) {
  if (under_launcher()) GTEST_SKIP() << "the shell starts native programs only";
  for (int round = 0; round < 3; ++round) {
    temp_dir dir;
    temp_dir side;
    std::vector<std::string> outputs;
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < runners / 2; ++i) {
      const std::string name = "in" + std::to_string(i) + ".txt";
      const std::string input = colour_text(40000 + 7000 * static_cast<std::size_t>(i), std::to_string(i));
      dir.write(name, input);
      outputs.push_back(replaced(input, "colour", "color"));
      runs.push_back({"-o", name, "out.txt", "colour", "color"});
    }
    dir.write("out.txt", "old\n");
    fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
    race(dir, side, runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(side.read("code." + std::to_string(i)), "0\n");
      EXPECT_EQ(side.read("out." + std::to_string(i)), "");
    }
    const std::string result = dir.read("out.txt");
    int matches = 0;
    for (const std::string& output : outputs) matches += result == output ? 1 : 0;
    EXPECT_EQ(matches, 1) << "round " << round << ": the outfile holds no single run's output (" << result.size()
                          << " bytes)";
    EXPECT_TRUE(dir.read("twin.txt") == result);
  }
}

}  // namespace
}  // namespace vop_test
