#include "cli/options.h"

#include <gtest/gtest.h>

#include "common/option_list.h"

namespace vop {
namespace {

using params = std::vector<std::string>;

class OptionWalk : public ::testing::Test {
 protected:
  void SetUp() override { reset_options(); }
};

TEST_F(OptionWalk, StopsAtTheFirstNonOption) {
  struct walk_case {
    params parameters;
    std::int32_t first_positional;
    std::string first_option;
  };
  const walk_case cases[] = {
      {{"-i", "-c", "notes.txt", "out.txt", "Colour", "color"}, 2, "-i"},
      {{"in.txt", "out.txt", "a", "b", "-i"}, 0, ""},
      {{"--append", "in.txt", "out.txt", "a", "b"}, 0, ""},
      {{"-s", "-s", "a", "b"}, 0, ""},
      {{"-a", "A", "b", "-b"}, 4, "-a"},
      {{"-S", "10", "-l", "4", "in"}, 4, "10"},
      {{"-x", "in"}, 0, ""},
      {{"-I", "in"}, 0, ""},
      {{}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    reset_options();
    EXPECT_EQ(walk_options(c.parameters), c.first_positional);
    EXPECT_EQ(first_option(), c.first_option);
  }
}

TEST_F(OptionWalk, OptionTestIsExact) {
  walk_options({"-i", "c", "A", "in.txt"});
  EXPECT_TRUE(option_present("-i"));
  EXPECT_FALSE(option_present("i"));
  EXPECT_TRUE(option_present("c"));
  EXPECT_FALSE(option_present("-c"));
  EXPECT_TRUE(option_present("A"));
  EXPECT_FALSE(option_present("a"));
  EXPECT_FALSE(option_present("in.txt"));
}

TEST_F(OptionWalk, StartAndLengthValues) {
  struct value_case {
    params parameters;
    std::int32_t start, length, first_positional;
  };
  const value_case cases[] = {
      {{"S", "10", "l", "4", "in"}, 10, 4, 4},
      {{"-S", "10", "-l", "4", "in"}, 10, 4, 4},
      {{"-S", "5x", "in"}, 5, 0, 2},
      {{"-S", "1", "-S", "7", "in"}, 7, 0, 4},  // a later value overrides
      {{"-S", "-5", "-l", "-1", "in"}, -5, -1, 4},
      {{"-S", "4294967297", "in"}, 1, 0, 2},
      {{"-l", "4294967295", "in"}, 0, -1, 2},
      {{"-S", "$10", "-l", "%11"}, 16, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    reset_options();
    EXPECT_EQ(walk_options(c.parameters), c.first_positional);
    EXPECT_EQ(start_position(), c.start);
    EXPECT_EQ(search_length(), c.length);
  }
}

TEST_F(OptionWalk, ValueIsKeptInTheOptionList) {
  // The entry of -S is its value text, so a value that looks like a screen
  // option does not select a screen.
  walk_options({"-S", "20", "-v", "in"});
  EXPECT_EQ(first_option(), "20");
  EXPECT_TRUE(option_present("-v"));
  EXPECT_FALSE(option_present("-S"));
}

TEST_F(OptionWalk, ZeroValueIsFatal) {
  for (const params& p :
       {params{"-S"}, params{"-S", "0"}, params{"-l", "x5"}, params{"l", "4294967296"}, params{"-S", "+0"}}) {
    SCOPED_TRACE(::testing::PrintToString(p));
    EXPECT_EXIT((reset_options(), walk_options(p)), ::testing::ExitedWithCode(1), "");
  }
}

TEST_F(OptionWalk, ThirtyThreeOptionsFitAndTheThirtyFourthIsRefused) {
  params fitting(33, "-i");
  fitting.push_back("in");
  EXPECT_EQ(walk_options(fitting), 33);
  params too_many(34, "c");
  EXPECT_EXIT((reset_options(), walk_options(too_many)), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace vop
