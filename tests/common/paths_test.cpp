#include "common/paths.h"

#include <gtest/gtest.h>

namespace vop {
namespace {

struct path_case {
  std::string path;
  std::string name;
  std::string directory;
};

TEST(PathParts, NameAndDirectory) {
  const path_case cases[] = {
      {"out.txt", "out.txt", ""},
      {"", "", ""},
      {"C:out.txt", "C:out.txt", ""},  // a drive colon does not separate
      {"C:\\tools\\vop.exe", "vop.exe", "C:\\tools\\"},
      {"missing\\out.txt", "out.txt", "missing\\"},
      {"missing/out.txt", "out.txt", "missing/"},
      {"a/b\\c", "c", "a/b\\"},  // both separators, mixed
      {"a\\b/c", "c", "a\\b/"},
      {"data\\", "", "data\\"},  // a trailing separator leaves no name
      {"data/", "", "data/"},
      {"\\", "", "\\"},
      {"/out.txt", "out.txt", "/"},
      {"dir//out.txt", "out.txt", "dir//"},
      {"C:\\", "", "C:\\"},
      {"file.txt\\out.txt", "out.txt", "file.txt\\"},
      {"out?.txt", "out?.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(name_part(c.path), c.name);
    EXPECT_EQ(path_part(c.path), c.directory);
  }
}

TEST(PathParts, QuotesEndTheName) {
  const path_case cases[] = {
      {"\"vop.exe\"", "vop.exe", ""},
      {"\"C:\\Program Files\\vop.exe\"", "vop.exe", "\"C:\\Program Files\\"},
      {"\"", "", ""},
      {"\"\"", "", ""},
      {"ab\"cd", "ab", ""},          // the name ends before any quote
      {"dir\\\"x\"y", "", "dir\\"},  // a quote right after the separator
      {"d/ab\"c/de", "de", "d/ab\"c/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(name_part(c.path), c.name);
    EXPECT_EQ(path_part(c.path), c.directory);
  }
}

TEST(PathParts, DirectoryStopsAtTheFirstBar) {
  const path_case cases[] = {
      {"dir\\out|x.txt", "out|x.txt", "dir\\"},
      {"a|b\\c", "c", ""},  // the only separator stands after the bar
      {"a/b|c/d|e/f", "f", "a/"},
      {"|/x", "x", ""},
      {"dir/|", "|", "dir/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(name_part(c.path), c.name);
    EXPECT_EQ(path_part(c.path), c.directory);
  }
}

}  // namespace
}  // namespace vop
