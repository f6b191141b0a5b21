// Runs whose output takes many pieces, through every way the output leaves
// the program, and refusals that come late in a large input.
#include <gtest/gtest.h>

#include "tests/e2e/case_table.h"

namespace vop_test {
namespace {

std::size_t count_of(const std::string& data, const std::string& find) {
  std::size_t count = 0;
  for (std::size_t at = data.find(find); at != std::string::npos; at = data.find(find, at + find.size())) ++count;
  return count;
}

// The count report for the occurrences of find in data.
std::string found(const std::string& data, const std::string& find) {
  return "Found: " + std::to_string(count_of(data, find)) + " occurence(s).";
}

std::string replaced(const std::string& data, const std::string& find, const std::string& replace) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = data.find(find); at != std::string::npos; at = data.find(find, from)) {
    out.append(data, from, at - from);
    out += replace;
    from = at + find.size();
  }
  out.append(data, from, std::string::npos);
  return out;
}

// About 2 MiB: several output pieces, and more occurrences of "ab" than the
// program keeps without -p.
std::string dense_text() {
  std::string text;
  for (int i = 0; i < 1100000; ++i) text += i % 1000 == 999 ? "a\n" : "ab";
  return text;
}

// About 1.2 MiB of lines with a word now and then.
std::string sparse_text() {
  std::string text;
  for (int i = 0; i < 80000; ++i)
    text += i % 7 == 0 ? "the colour of line " + std::to_string(i) + "\n" : "plain line\n";
  return text;
}

TEST(LargeRuns, EveryWayOut) {
  const std::string dense = dense_text();
  const std::string sparse = sparse_text();
  const std::string dense_out = replaced(dense, "ab", "xyz");
  const e2e_case cases[] = {
      {.label = "new outfile, longer replacement, counted first",
       .args = {"-c", "in.txt", "out.txt", "ab", "xyz"},
       .files_before = {{"in.txt", dense}},
       .expected_out = lines({"", found(dense, "ab")}),
       .files_after = {{"out.txt", dense_out}},
       .nothing_else_changed = true},
      {.label = "deleted",
       .args = {"-c", "in.txt", "out.txt", "line", ""},
       .files_before = {{"in.txt", sparse}},
       .expected_out = lines({"", found(sparse, "line")}),
       .files_after = {{"out.txt", replaced(sparse, "line", "")}},
       .nothing_else_changed = true},
      {.label = "standard output, then the report",
       .args = {"-c", "in.txt", "-s", "ab", "xyz"},
       .files_before = {{"in.txt", dense}},
       .expected_out = dense_out + lines({"", found(dense, "ab")}),
       .nothing_else_changed = true},
      {.label = "standard input to standard output",
       .args = {"-c", "-s", "-s", "colour", "color"},
       .input = sparse,
       .expected_out = replaced(sparse, "colour", "color") + lines({"", found(sparse, "colour")})},
      {.label = "appended",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files_before = {{"in.txt", sparse}, {"out.txt", "old\n"}},
       .files_after = {{"out.txt", "old\n" + replaced(sparse, "colour", "color")}},
       .nothing_else_changed = true},
      {.label = "-o, same length, ignoring case",
       .args = {"-o", "-i", "in.txt", "out.txt", "COLOUR", "cOlOuR"},
       .files_before = {{"in.txt", sparse}, {"out.txt", "old"}},
       .files_after = {{"out.txt", replaced(sparse, "colour", "cOlOuR")}},
       .nothing_else_changed = true},
      {.label = "a window of the data",
       .args = {"-S", "100001", "-l", "1000000", "-c", "in.txt", "out.txt", "line", "LINES"},
       .files_before = {{"in.txt", sparse}},
       .expected_out = lines({"", found(sparse.substr(100001, 1000000), "line")}),
       .files_after = {{"out.txt", replaced(sparse.substr(100001, 1000000), "line", "LINES")}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(LargeRuns, PositionsOfManyOccurrences) {
  const std::string sparse = sparse_text();
  std::string positions;
  for (std::size_t at = sparse.find("colour"); at != std::string::npos; at = sparse.find("colour", at + 6))
    positions += std::to_string(at) + "\r\n";
  const e2e_case c = {.label = "-p and -c",
                      .args = {"-p", "-c", "in.txt", "out.txt", "colour", "hue"},
                      .files_before = {{"in.txt", sparse}},
                      .expected_out = "\r\n" + positions + lines({"", found(sparse, "colour")}),
                      .files_after = {{"out.txt", replaced(sparse, "colour", "hue")}},
                      .nothing_else_changed = true};
  run_case(c);
}

// A zero byte far into the data still refuses the run before the first
// byte of output, whether or not the output length needs a count.
TEST(LargeRuns, ZeroByteLateInTheData) {
  std::string binary = sparse_text();
  binary[binary.size() - 10] = '\0';
  const std::string refusal = error_out("Binary input data. Use the \"-b\" option.");
  const e2e_case cases[] = {
      {.label = "longer replacement",
       .args = {"-c", "in.bin", "out.txt", "line", "LINES"},
       .files_before = {{"in.bin", binary}},
       .expected_out = refusal,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "same length, to standard output",
       .args = {"in.bin", "-s", "line", "LINE"},
       .files_before = {{"in.bin", binary}},
       .expected_out = refusal,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "-p",
       .args = {"-p", "-a", "in.bin", "out.txt", "line", "x"},
       .files_before = {{"in.bin", binary}, {"out.txt", "old"}},
       .expected_out = refusal,
       .exit_code = 1,
       .nothing_else_changed = true},
      // The refusal comes before a byte list is even parsed.
      {.label = "a bad byte list",
       .args = {"-A", "in.bin", "out.txt", "97,256", "1"},
       .files_before = {{"in.bin", binary}},
       .expected_out = refusal,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "-b lets it through",
       .args = {"-b", "-c", "in.bin", "out.txt", "line", "LINES"},
       .files_before = {{"in.bin", binary}},
       .expected_out = lines({"", found(binary, "line")}),
       .files_after = {{"out.txt", replaced(binary, "line", "LINES")}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

}  // namespace
}  // namespace vop_test
