#include "platform/params.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace vop {
namespace {

TEST(Params, ArgumentsArriveAsTheShellSplitThem) {
  char program[] = "vop";
  char empty[] = "";
  char blanks[] = "two words";
  char quoted[] = "\"quoted\"";
  char high[] = "\xe4\xff";
  char* argv[] = {program, empty, blanks, quoted, high, nullptr};
  start_services(5, argv);

  EXPECT_EQ(raw_command_line(), nullptr);
  EXPECT_EQ(argument_count(), 4);
  EXPECT_EQ(argument_text(0), "");
  EXPECT_EQ(argument_text(1), "two words");
  EXPECT_EQ(argument_text(2), "\"quoted\"");
  EXPECT_EQ(argument_text(3), "\xe4\xff");
  EXPECT_EQ(argument_text(4), "");
  EXPECT_EQ(argument_text(-1), "");

  char* no_arguments[] = {program, nullptr};
  start_services(1, no_arguments);
  EXPECT_EQ(argument_count(), 0);
  EXPECT_EQ(argument_text(0), "");
}

}  // namespace
}  // namespace vop
