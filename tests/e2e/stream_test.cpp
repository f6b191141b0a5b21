// Runs whose output takes many pieces, through every way the output leaves
// the program, and refusals that come late in a large input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

std::size_t count_of(const std::string& data, const std::string& find) {
  std::size_t count = 0;
  for (std::size_t at = data.find(find); at != std::string::npos; at = data.find(find, at + find.size())) ++count;
  return count;
}

// The count report for the occurrences of find in data.
std::string found(const std::string& data, const std::string& find) {
  return lines({"", "Found: " + std::to_string(count_of(data, find)) + " occurence(s)."});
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
  const std::string window = sparse.substr(100001, 1000000);
  const e2e_case cases[] = {
      call("new outfile, longer replacement, counted first", {"-c", "in.txt", "out.txt", "ab", "xyz"})
          .file("in.txt", dense)
          .prints(found(dense, "ab"))
          .writes("out.txt", replaced(dense, "ab", "xyz")),
      call("standard output, then the report", {"-c", "in.txt", "-s", "ab", "xyz"})
          .file("in.txt", dense)
          .prints(replaced(dense, "ab", "xyz") + found(dense, "ab")),
      call("deleted", {"-c", "in.txt", "out.txt", "line", ""})
          .file("in.txt", sparse)
          .prints(found(sparse, "line"))
          .writes("out.txt", replaced(sparse, "line", "")),
      call("standard input to standard output", {"-c", "-s", "-s", "colour", "color"})
          .feed(sparse)
          .prints(replaced(sparse, "colour", "color") + found(sparse, "colour")),
      call("appended", {"-a", "in.txt", "out.txt", "colour", "color"})
          .file("in.txt", sparse)
          .file("out.txt", "old\n")
          .writes("out.txt", "old\n" + replaced(sparse, "colour", "color")),
      call("-o, same length, ignoring case", {"-o", "-i", "in.txt", "out.txt", "COLOUR", "cOlOuR"})
          .file("in.txt", sparse)
          .file("out.txt", "old")
          .writes("out.txt", replaced(sparse, "colour", "cOlOuR")),
      call("a window of the data", {"-S", "100001", "-l", "1000000", "-c", "in.txt", "out.txt", "line", "LINES"})
          .file("in.txt", sparse)
          .prints(found(window, "line"))
          .writes("out.txt", replaced(window, "line", "LINES")),
  };
  run_cases(cases);
}

TEST(LargeRuns, PositionsOfManyOccurrences) {
  const std::string sparse = sparse_text();
  std::string positions = "\r\n";
  for (std::size_t at = sparse.find("colour"); at != std::string::npos; at = sparse.find("colour", at + 6))
    positions += std::to_string(at) + "\r\n";
  run_case(call("-p and -c", {"-p", "-c", "in.txt", "out.txt", "colour", "hue"})
               .file("in.txt", sparse)
               .prints(positions + found(sparse, "colour"))
               .writes("out.txt", replaced(sparse, "colour", "hue")));
}

// A zero byte far into the data still refuses the run before the first byte
// of output, whether or not the output length needs a count.
TEST(LargeRuns, ZeroByteLateInTheData) {
  std::string binary = sparse_text();
  binary[binary.size() - 10] = '\0';
  const std::string refusal = "Binary input data. Use the \"-b\" option.";
  const e2e_case cases[] = {
      call("longer replacement", {"-c", "in.bin", "out.txt", "line", "LINES"}).file("in.bin", binary).fails(refusal),
      call("same length, to standard output", {"in.bin", "-s", "line", "LINE"}).file("in.bin", binary).fails(refusal),
      call("-p", {"-p", "-a", "in.bin", "out.txt", "line", "x"})
          .file("in.bin", binary)
          .file("out.txt", "old")
          .fails(refusal),
      // The refusal comes before a byte list is even parsed.
      call("a bad byte list", {"-A", "in.bin", "out.txt", "97,256", "1"}).file("in.bin", binary).fails(refusal),
      call("-b lets it through", {"-b", "-c", "in.bin", "out.txt", "line", "LINES"})
          .file("in.bin", binary)
          .prints(found(binary, "line"))
          .writes("out.txt", replaced(binary, "line", "LINES")),
  };
  run_cases(cases);
}

// Where the output is shorter, the data is tested for zero bytes as the
// output is made, into a temporary file: a zero byte met after pieces were
// written there still refuses the run with nothing left behind. Every other
// outfile (with a second name, appended to, a named pipe) is tested before a
// byte reaches it.
TEST(LargeRuns, ZeroByteMetWhileTheOutputIsMade) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += sparse_text();
  const auto with_zero_at = [&](std::size_t at) {
    std::string bytes = text;
    bytes[at] = '\0';
    return bytes;
  };
  const std::string late = with_zero_at(text.size() - 10000);
  const std::string last = with_zero_at(text.size() - 3);
  const std::string first = with_zero_at(0);
  const std::string refusal = "Binary input data. Use the \"-b\" option.";
  const auto twin = [](const temp_dir& dir) { fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt")); };
  const auto pipe = [](const temp_dir& dir) { ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0); };
  const e2e_case cases[] = {
      call("new outfile", {"in.bin", "out.txt", "colour", "hue"}).file("in.bin", late).fails(refusal),
      call("new outfile, deleting", {"in.bin", "out.txt", "colour", ""}).file("in.bin", late).fails(refusal),
      call("new outfile, the last bytes", {"in.bin", "out.txt", "colour", "hue"}).file("in.bin", last).fails(refusal),
      call("new outfile, the first byte", {"in.bin", "out.txt", "colour", "hue"}).file("in.bin", first).fails(refusal),
      call("new outfile, -i", {"-i", "in.bin", "out.txt", "COLOUR", "hue"}).file("in.bin", late).fails(refusal),
      // A byte for a byte, a replacement as long as the find operand, and
      // one past the fixed steps test as they copy too.
      call("new outfile, a byte for a byte", {"in.bin", "out.txt", "o", "0"}).file("in.bin", late).fails(refusal),
      call("new outfile, a byte for a byte, the last bytes", {"in.bin", "out.txt", "o", "0"})
          .file("in.bin", last)
          .fails(refusal),
      call("new outfile, as long", {"in.bin", "out.txt", "colour", "COLOUR"}).file("in.bin", late).fails(refusal),
      call("new outfile, as long, -i", {"-i", "in.bin", "out.txt", "COLOUR", "Colour"})
          .file("in.bin", first)
          .fails(refusal),
      call("new outfile, a long replacement", {"in.bin", "out.txt", "colour", std::string(40, 'x')})
          .file("in.bin", late)
          .fails(refusal),
      call("new outfile, a window", {"-S", "100", "-l", "1000000", "in.bin", "out.txt", "o", "0"})
          .file("in.bin", with_zero_at(500000))
          .fails(refusal),
      // Binary data is refused before an outfile that cannot be made.
      call("an outfile that is a folder", {"-o", "in.bin", "folder", "o", "0"})
          .file("in.bin", late)
          .prepare([](const temp_dir& dir) { fs::create_directory(dir.file("folder")); })
          .fails(refusal),
      call("-o", {"-o", "in.bin", "out.txt", "colour", "hue"})
          .file("in.bin", late)
          .file("out.txt", "old")
          .fails(refusal),
      call("-o, the infile itself", {"-o", "in.bin", "in.bin", "colour", "hue"}).file("in.bin", late).fails(refusal),
      call("-o, a second name", {"-o", "in.bin", "out.txt", "colour", "hue"})
          .file("in.bin", late)
          .file("out.txt", "old")
          .prepare(twin)
          .writes("twin.txt", "old")
          .fails(refusal)
          .posix_only(),
      call("-a, a new outfile", {"-a", "in.bin", "out.txt", "colour", "hue"}).file("in.bin", late).fails(refusal),
      call("-o, a named pipe with no reader", {"-o", "in.bin", "pipe", "colour", "hue"})
          .file("in.bin", late)
          .prepare(pipe)
          .others_may_change()
          .fails(refusal)
          .posix_only(),
      call("-b", {"-b", "-c", "in.bin", "out.txt", "colour", "hue"})
          .file("in.bin", late)
          .prints(found(late, "colour"))
          .writes("out.txt", replaced(late, "colour", "hue")),
  };
  run_cases(cases);
}

// The infile written over, through a new file that replaces it or, with a
// second name, where it stands: the output is made from the old bytes all
// the same, in every piece.
TEST(LargeRuns, TheInfileAsItsOwnOutfile) {
  const std::string sparse = sparse_text();
  const auto twin = [](const temp_dir& dir) { fs::create_hard_link(dir.file("in.txt"), dir.file("twin.txt")); };
  const std::string longer = replaced(sparse, "colour", "multicoloured");
  const std::string shorter = replaced(sparse, "line", "");
  const e2e_case cases[] = {
      call("replaced, longer", {"-o", "in.txt", "in.txt", "colour", "multicoloured"})
          .file("in.txt", sparse)
          .writes("in.txt", longer),
      call("in place, longer", {"-o", "in.txt", "in.txt", "colour", "multicoloured"})
          .file("in.txt", sparse)
          .prepare(twin)
          .writes("in.txt", longer)
          .writes("twin.txt", longer)
          .posix_only(),
      call("in place, shorter", {"-o", "-S", "7", "in.txt", "in.txt", "line", ""})
          .file("in.txt", sparse)
          .prepare(twin)
          .writes("in.txt", replaced(sparse.substr(7), "line", ""))
          .writes("twin.txt", replaced(sparse.substr(7), "line", ""))
          .posix_only(),
      call("appended to itself", {"-a", "in.txt", "in.txt", "line", ""})
          .file("in.txt", sparse)
          .writes("in.txt", sparse + shorter),
  };
  run_cases(cases);
}

// Standard input that is a file is taken from where its position stands to
// its end, and leaves the position at the end, whether it is read or mapped.
TEST(LargeRuns, StandardInputFromAFile) {
  if (under_launcher()) GTEST_SKIP() << "redirected by a POSIX shell";
  temp_dir dir;
  const std::string text = sparse_text();
  dir.write("in.txt", text);
  const std::string rest = text.substr(10);
  const struct {
    std::string label, command, expected;
  } cases[] = {
      {"from the position on, to standard output",
       "{ dd bs=10 count=1 of=/dev/null 2>/dev/null; $VOP_EMULATOR \"$VOP_EXE\" -c -s -s colour color >out.txt; cat; } "
       "<in.txt; "
       "cat out.txt",
       replaced(rest, "colour", "color") + found(rest, "colour")},
      {"a window, to an outfile",
       "$VOP_EMULATOR \"$VOP_EXE\" -S 10 -l 500000 -s new.txt line LINE <in.txt; cat new.txt",
       replaced(text.substr(10, 500000), "line", "LINE")},
      {"a start beyond the data", "$VOP_EMULATOR \"$VOP_EXE\" -S 2000000 -s -s a b <in.txt",
       lines({"", "Can not seek beyond the data.", "", "Input data size: " + std::to_string(text.size()),
              "Start position: 2000000"})},
  };
  for (const auto& c : cases) {
    const run_result r = run_shell(c.command, dir);
    EXPECT_EQ(r.out, c.expected) << c.label;
    EXPECT_EQ(r.err, "") << c.label;
  }
}

}  // namespace
}  // namespace vop_test
