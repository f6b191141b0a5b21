// Runs of the real program that race for one outfile.
#include <gtest/gtest.h>

#include <cstdlib>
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

// Starts the runs of the program together from one shell (through its
// launcher or emulator, if any), each with its arguments; their standard output and exit
// code land in out.N and code.N in the side directory.
void race(const temp_dir& dir, const temp_dir& side, const std::vector<std::vector<std::string>>& runs) {
  std::string script = "cd '" + dir.path() + "' || exit 9\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    script += "( $LAUNCHER $VOP_EMULATOR \"$VOP\"";
    for (const std::string& arg : runs[i]) script += " '" + arg + "'";
    script += " > '" + side.file("out." + std::to_string(i)) + "'; echo $? > '" +
              side.file("code." + std::to_string(i)) + "' ) &\n";
  }
  script += "wait\n";
  run_request request;
  request.program = "/bin/sh";
  request.args = {"-c", script};
  const char* launcher = std::getenv("VOP_LAUNCHER");
  request.env = {"VOP=" + vop_exe(), std::string("LAUNCHER=") + (launcher != nullptr ? launcher : "")};
  const run_result r = run_program(request);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::string colour_text(std::size_t lines, const std::string& tag) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "colour " + tag + " " + std::to_string(i) + "\n";
  return text;
}

// Half as many runs as racers, each with an infile of its own (tagged with
// its number, lines_for(number) lines long) and the option, all writing
// out.txt; the outputs they make, in the order of the runs.
std::vector<std::string> runs_on_one_outfile(const temp_dir& dir, const std::string& option,
                                             std::size_t (*lines_for)(int),
                                             std::vector<std::vector<std::string>>& runs) {
  std::vector<std::string> outputs;
  for (int i = 0; i < runners / 2; ++i) {
    const std::string name = "in" + std::to_string(i) + ".txt";
    const std::string input = colour_text(lines_for(i), std::to_string(i));
    dir.write(name, input);
    outputs.push_back(replaced(input, "colour", "color"));
    runs.push_back({option, name, "out.txt", "colour", "color"});
  }
  return outputs;
}

void expect_every_run_succeeded(const temp_dir& side, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(side.read("code." + std::to_string(i)), "0\n");
    EXPECT_EQ(side.read("out." + std::to_string(i)), "");
  }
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
    std::vector<std::vector<std::string>> runs;
    const std::vector<std::string> outputs = runs_on_one_outfile(
        dir, "-o", [](int i) { return 40000 + 7000 * static_cast<std::size_t>(i); }, runs);
    dir.write("out.txt", "old\n");
    fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
    race(dir, side, runs);
    expect_every_run_succeeded(side, runs.size());
    const std::string result = dir.read("out.txt");
    int matches = 0;
    for (const std::string& output : outputs) matches += result == output ? 1 : 0;
    EXPECT_EQ(matches, 1) << "round " << round << ": the outfile holds no single run's output (" << result.size()
                          << " bytes)";
    EXPECT_TRUE(dir.read("twin.txt") == result);
  }
}

// Runs that append to one outfile at the same time take turns for their whole
// output, so the file holds its old content and then each run's output whole,
// one after the other. Each output spans several of the pieces it is written
// in.
TEST(Race, AppendsDoNotInterleave) {
  const int rounds = under_launcher() ? 1 : 3;
  for (int round = 0; round < rounds; ++round) {
    temp_dir dir;
    temp_dir side;
    std::vector<std::vector<std::string>> runs;
    const std::vector<std::string> outputs = runs_on_one_outfile(
        dir, "-a", [](int) { return std::size_t{200000}; }, runs);
    dir.write("out.txt", "old\n");
    race(dir, side, runs);
    expect_every_run_succeeded(side, runs.size());
    // The outputs differ from their first line on, so the one that comes
    // next is plain to see.
    const std::string result = dir.read("out.txt");
    ASSERT_EQ(result.substr(0, 4), "old\n");
    std::vector<bool> found(outputs.size(), false);
    std::size_t at = 4;
    while (at < result.size()) {
      std::size_t next = 0;
      while (next < outputs.size() && result.compare(at, outputs[next].size(), outputs[next]) != 0) ++next;
      ASSERT_LT(next, outputs.size()) << "round " << round << ": no run's output whole at byte " << at;
      EXPECT_FALSE(found[next]) << "round " << round << ": output " << next << " twice";
      found[next] = true;
      at += outputs[next].size();
    }
    EXPECT_EQ(found, std::vector<bool>(outputs.size(), true)) << "round " << round;
    EXPECT_EQ(dir.entries().size(), runs.size() + 1);
  }
}

}  // namespace
}  // namespace vop_test
