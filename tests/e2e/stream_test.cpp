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

// The occurrences of find in searched (data, or data lowered) replaced in
// data, leftmost first, without overlaps.
std::string replaced_in(const std::string& data, const std::string& searched, const std::string& find,
                        const std::string& replace) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = searched.find(find); at != std::string::npos; at = searched.find(find, from)) {
    out.append(data, from, at - from);
    out += replace;
    from = at + find.size();
  }
  out.append(data, from, std::string::npos);
  return out;
}

std::string replaced(const std::string& data, const std::string& find, const std::string& replace) {
  return replaced_in(data, data, find, replace);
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

// More than the first buffer-full a pipe is read into before it streams
// (1 MiB), made of runs in which every boundary between two reads can fall
// inside an occurrence: long runs of "a" and of "ab", and words in both
// cases.
std::string streamed_text() {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    switch (i % 4) {
      case 0:
        text.append(1000 + i % 37, 'a');
        break;
      case 1:
        for (int k = 0; k < 300 + i % 11; ++k) text += "ab";
        text += 'a';
        break;
      case 2:
        text += "the Colour of COLOUR and colour\n";
        break;
      default:
        text += "aba ababa abab\n";
        break;
    }
  }
  return text;
}

std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A pipe streamed through the pass gives the output of the input held whole:
// self-overlapping finds, -i, every pass, and windows whose ends fall in the
// middle of a buffer-full.
TEST(StreamedInput, SameOutputAsTheInputHeldWhole) {
  const std::string text = streamed_text();
  const std::string long_replacement(40, 'R');
  const std::string window = text.substr(1048000, 1500001);
  const std::string from_far = text.substr(2500000);
  const std::string first_fill_and_one = text.substr(0, 1048577);
  struct operands {
    std::string find, replace;
  };
  const operands pairs[] = {{"colour", "color"}, {"aa", "b"},     {"aaaa", "xy"},
                            {"aba", "Q"},        {"ababa", "zz"}, {"abab", "baba"},
                            {"a", "b"},          {"a", ""},       {"ab", long_replacement}};
  std::vector<e2e_case> cases;
  for (const operands& p : pairs) {
    cases.push_back(call(p.find + " -> " + p.replace, {"-c", "-s", "out.txt", p.find, p.replace})
                        .feed(text)
                        .prints(found(text, p.find))
                        .writes("out.txt", replaced(text, p.find, p.replace)));
  }
  cases.push_back(call("-i", {"-i", "-s", "out.txt", "COLOUR", "hue"})
                      .feed(text)
                      .writes("out.txt", replaced_in(text, lowered(text), "colour", "hue")));
  cases.push_back(call("a window across the first buffer-full",
                       {"-S", "1048000", "-l", "1500001", "-c", "-s", "out.txt", "aa", "b"})
                      .feed(text)
                      .prints(found(window, "aa"))
                      .writes("out.txt", replaced(window, "aa", "b")));
  cases.push_back(call("a start past the first buffer-full", {"-S", "2500000", "-s", "out.txt", "ababa", "zz"})
                      .feed(text)
                      .writes("out.txt", replaced(from_far, "ababa", "zz")));
  cases.push_back(call("a window one byte past the first buffer-full", {"-l", "1048577", "-s", "out.txt", "aaaa", "xy"})
                      .feed(text)
                      .writes("out.txt", replaced(first_fill_and_one, "aaaa", "xy")));
  cases.push_back(call("-o replaces the outfile", {"-o", "-s", "out.txt", "colour", "color"})
                      .feed(text)
                      .file("out.txt", "old")
                      .writes("out.txt", replaced(text, "colour", "color")));
  run_cases(cases);
}

// A zero byte that arrives after pieces of the output went to the temporary
// file still refuses the run and leaves nothing behind; one outside the
// window does not count.
TEST(StreamedInput, ZeroByteAfterTheFirstPieces) {
  std::string text = streamed_text();
  const std::size_t zero_at = 2000000;
  text[zero_at] = '\0';
  const std::string refusal = "Binary input data. Use the \"-b\" option.";
  const std::string after = text.substr(zero_at + 1);
  const std::string before = text.substr(0, zero_at);
  const e2e_case cases[] = {
      call("refused", {"-s", "out.txt", "colour", "color"}).feed(text).fails(refusal),
      call("refused, -o keeps the outfile", {"-o", "-s", "out.txt", "aa", "b"})
          .feed(text)
          .file("out.txt", "old")
          .fails(refusal),
      call("-b lets it through", {"-b", "-s", "out.txt", "aa", "b"})
          .feed(text)
          .writes("out.txt", replaced(text, "aa", "b")),
      call("before the start", {"-S", std::to_string(zero_at + 1), "-s", "out.txt", "aa", "b"})
          .feed(text)
          .writes("out.txt", replaced(after, "aa", "b")),
      call("after the window", {"-l", std::to_string(zero_at), "-s", "out.txt", "aa", "b"})
          .feed(text)
          .writes("out.txt", replaced(before, "aa", "b")),
      call("a start beyond the data", {"-S", "20000000", "-s", "out.txt", "aa", "b"})
          .feed(text)
          .prints(lines({"", "Can not seek beyond the data.", "", "Input data size: " + std::to_string(text.size()),
                         "Start position: 20000000"}))
          .exits(1),
  };
  run_cases(cases);
}

// What the input does to its end outranks what went wrong after its first
// pieces were written: an input past 2 GiB before a zero byte before an
// output past 2 GiB. Fed by generators, as nothing here holds 2 GiB.
TEST(StreamedInput, LateRefusalsInTheOrderOfTheWholeInput) {
  if (under_launcher()) GTEST_SKIP() << "fed by a POSIX shell";
  // 70,000,000 bytes of "a", each replaced by 32 bytes: an output past 2 GiB.
  const std::string grows = "head -c 70000000 /dev/zero | tr '\\0' a";
  const std::string past_input_limit = "head -c 2147483000 /dev/zero | tr '\\0' b";
  const std::string replacement(32, 'x');
  const std::string too_large = "The input data is too large (2 GiB or more).";
  const struct {
    std::string label, input, options;
    std::string expected;
  } cases[] = {
      {"an output past 2 GiB", grows, "", "Memory allocation/write error."},
      {"an output past 2 GiB, then a zero byte", "{ " + grows + "; printf 'b\\0b'; }", "",
       "Binary input data. Use the \"-b\" option."},
      {"an output past 2 GiB, then an input past 2 GiB", "{ " + grows + "; " + past_input_limit + "; }", "", too_large},
      {"a zero byte late, then an input past 2 GiB",
       "{ head -c 6000000 /dev/zero | tr '\\0' c; printf '\\0'; " + past_input_limit + "; }", "", too_large},
      {"past 2 GiB after the window", "{ head -c 6000000 /dev/zero | tr '\\0' c; " + past_input_limit + "; }",
       "-l 7000000", too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    run_request request;
    request.program = "/bin/bash";
    request.args = {"-c", "(" + c.input + ") | exec $VOP_EMULATOR \"$0\" " + c.options + " -s out.txt a " + replacement,
                    vop_exe()};
    request.cwd = dir.path();
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, error_out(c.expected));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

}  // namespace
}  // namespace vop_test
