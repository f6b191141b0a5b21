#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/case_table.h"

namespace vop_test {
namespace {

std::string seek_report(const std::string& size, const std::string& start) {
  return lines({"", "Can not seek beyond the data.", "", "Input data size: " + size, "Start position: " + start});
}

// Letters and line breaks in an order that does not repeat within the
// sizes used here, so a lost, doubled or shifted block shows.
std::string varied_text(std::size_t size) {
  std::string text(size, ' ');
  std::uint32_t state = 12345;
  for (auto& c : text) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t pick = (state >> 16) % 27;
    c = pick == 26 ? '\n' : static_cast<char>('a' + pick);
  }
  return text;
}

TEST(Infile, OpenOrStandardInput) {
  const e2e_case cases[] = {
      {.label = "missing infile",
       .args = {"missing.txt", "out.txt", "a", "b"},
       .expected_out = error_out("Can not read the infile: \"missing.txt\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "directory as infile",
       .args = {"data", "out.txt", "a", "b"},
       .dirs_before = {"data"},
       .expected_out = error_out("Can not read the infile: \"data\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "missing infile shown as typed",
       .args = {"sub\\none.txt", "out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .expected_out = error_out("Can not read the infile: \"sub\\none.txt\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The infile is looked at before the outfile.
      {.label = "missing infile, bad outfile",
       .args = {"missing.txt", "out?.txt", "a", "b"},
       .expected_out = error_out("Can not read the infile: \"missing.txt\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "long form is no placeholder",
       .args = {"--stdin", "out.txt", "a", "b"},
       .input = "abc",
       .expected_out = error_out("Can not read the infile: \"--stdin\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "directory s reads standard input",
       .args = {"s", "-s", "x", "y"},
       .input = "from stdin",
       .dirs_before = {"s"},
       .expected_out = "from stdin",
       .nothing_else_changed = true},
      {.label = "-s reads standard input",
       .args = {"-s", "-s", "x", "y"},
       .input = "from stdin",
       .expected_out = "from stdin",
       .nothing_else_changed = true},
      {.label = "empty infile reads standard input",
       .args = {"", "-s", "x", "y"},
       .input = "from stdin",
       .expected_out = "from stdin",
       .nothing_else_changed = true},
      // A file named like the placeholder wins; -o lets the outfile -s be
      // standard output although a file of that name exists.
      {.label = "file -s read as a file",
       .args = {"-o", "-s", "-s", "x", "y"},
       .input = "from stdin",
       .files_before = {{"-s", "from file"}},
       .expected_out = "from file",
       .nothing_else_changed = true},
      {.label = "file s read as a file",
       .args = {"s", "out.txt", "a", "A"},
       .input = "from stdin",
       .files_before = {{"s", "data"}},
       .files_after = {{"out.txt", "dAtA"}},
       .nothing_else_changed = true},
      {.label = "size of zero names the file only",
       .args = {"data\\empty.txt", "out.txt", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {{"data/empty.txt", ""}},
       .expected_out = error_out("The infile \"empty.txt\" has a size of zero."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "size of zero, slash path",
       .args = {"data/empty.txt", "out.txt", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {{"data/empty.txt", ""}},
       .expected_out = error_out("The infile \"empty.txt\" has a size of zero."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The size is tested before the outfile.
      {.label = "size of zero before an existing outfile",
       .args = {"empty.txt", "out.txt", "a", "b"},
       .files_before = {{"empty.txt", ""}, {"out.txt", "old"}},
       .expected_out = error_out("The infile \"empty.txt\" has a size of zero."),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Infile, LargestFileIsReadWhole) {
  temp_dir dir;
  dir.write("big.bin", "");  // grown sparse: no disk space is used
  std::filesystem::resize_file(dir.file("big.bin"), 2147483647ull);
  const run_result r = run_vop({"big.bin", "out.txt", "a", "b"}, dir.path());
  EXPECT_EQ(r.out, error_out("Binary input data. Use the \"-b\" option."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.bin"}));
}

TEST(Infile, TooLargeIsRefusedBeforeTheOutfileCheck) {
  temp_dir dir;
  dir.make_dir("data");
  dir.write("data/big.bin", "");  // grown sparse: no disk space is used
  std::filesystem::resize_file(dir.file("data/big.bin"), 2147483648ull);
  dir.write("out.txt", "old");
  const run_result r = run_vop({"data/big.bin", "out.txt", "a", "b"}, dir.path());
  EXPECT_EQ(r.out, error_out("The infile \"big.bin\" is too large (2 GiB or more)."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("out.txt"), "old");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"data", "out.txt"}));
}

// One byte below 2 GiB is still taken in whole (the zero bytes then stop the
// run without -b); one more is refused while it arrives.
TEST(StandardInput, LargestInput) {
  if (under_launcher()) GTEST_SKIP() << "fed by a POSIX shell";
  struct size_case {
    std::string bytes;
    std::string expected;
  };
  const size_case cases[] = {
      {"2147483647", error_out("Binary input data. Use the \"-b\" option.")},
      {"2147483648", error_out("The input data is too large (2 GiB or more).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    temp_dir dir;
    run_request request;
    request.program = "/bin/sh";
    request.args = {"-c", "head -c " + c.bytes + " /dev/zero | exec \"$0\" -s out.txt a b", vop_exe()};
    request.cwd = dir.path();
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(OutputTarget, DirectoryAndName) {
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      {.label = "C:out.txt",
       .args = {"in.txt", "C:out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"C:out.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "missing\\out.txt",
       .args = {"in.txt", "missing\\out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"missing\\\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "missing/out.txt",
       .args = {"in.txt", "missing/out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"missing/\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "file as directory",
       .args = {"in.txt", "in.txt\\out.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"in.txt\\\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The directory is tested before the name.
      {.label = "missing directory and a bad name",
       .args = {"in.txt", "missing/out?.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The output directory \"missing/\" does not exist."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "out?.txt",
       .args = {"in.txt", "out?.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out?.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "out*.txt",
       .args = {"in.txt", "out*.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out*.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "out<.txt",
       .args = {"in.txt", "out<.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out<.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "out>.txt",
       .args = {"in.txt", "out>.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out>.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "bar in the name",
       .args = {"in.txt", "dir/out|x.txt", "a", "b"},
       .dirs_before = {"dir"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out|x.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "a tab",
       .args = {"in.txt", "out\t.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out\t.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "byte 1",
       .args = {"in.txt", "out\x01.txt", "a", "b"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out\x01.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "byte 31",
       .args = {"in.txt", "sub/\x1f", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"\x1f\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The name is tested before the find string.
      {.label = "bad name before the find string",
       .args = {"in.txt", "out?.txt"},
       .files_before = {in},
       .expected_out = error_out("The outfilename \"out?.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The file names a POSIX system stores are the raw bytes; Windows
      // converts them from its code page.
      {.label = "bytes 128 to 255 pass",
       .args = {"in.txt", "caf\xe9\x80\xff.txt", "a", "b"},
       .files_before = {in},
       .files_after = {{"caf\xe9\x80\xff.txt", "bbc"}},
       .nothing_else_changed = true,
       .windows_too = false},
      {.label = "byte 127 passes",
       .args = {"in.txt", "del\x7f.txt", "a", "b"},
       .files_before = {in},
       .files_after = {{"del\x7f.txt", "bbc"}},
       .nothing_else_changed = true,
       .windows_too = false},
      {.label = "existing directory as outfile",
       .args = {"in.txt", "data\\", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {in},
       .expected_out = error_out("Can not create the outfile: \"data\\\""),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "outfile in an existing directory",
       .args = {"in.txt", "data\\out.txt", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {in},
       .files_after = {{"data/out.txt", "bbc"}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(OutputTarget, ExistingOutfile) {
  const file_spec in = {"in.txt", "abc"};
  const file_spec old = {"out.txt", "old\n"};
  const e2e_case cases[] = {
      {.label = "no -a or -o",
       .args = {"in.txt", "out.txt", "a", "b"},
       .files_before = {in, old},
       .expected_out = error_out("The outfile \"out.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "message holds the directory",
       .args = {"in.txt", "sub\\out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {in, {"sub/out.txt", "old"}},
       .expected_out = error_out("The outfile \"sub\\out.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "a file named -s",
       .args = {"in.txt", "-s", "a", "b"},
       .files_before = {in, {"-s", "old"}},
       .expected_out = error_out("The outfile \"-s\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
      // The outfile is checked before the find string.
      {.label = "exists before no find string",
       .args = {"in.txt", "out.txt"},
       .files_before = {in, old},
       .expected_out = error_out("The outfile \"out.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "-o",
       .args = {"-o", "in.txt", "out.txt", "a", "b"},
       .files_before = {in, old},
       .files_after = {{"out.txt", "bbc"}},
       .nothing_else_changed = true},
      {.label = "o",
       .args = {"o", "in.txt", "out.txt", "a", "b"},
       .files_before = {in, old},
       .files_after = {{"out.txt", "bbc"}},
       .nothing_else_changed = true},
      {.label = "-a",
       .args = {"-a", "in.txt", "out.txt", "a", "b"},
       .files_before = {in, old},
       .files_after = {{"out.txt", "old\nbbc"}},
       .nothing_else_changed = true},
      {.label = "a",
       .args = {"a", "in.txt", "out.txt", "a", "b"},
       .files_before = {in, old},
       .files_after = {{"out.txt", "old\nbbc"}},
       .nothing_else_changed = true},
      {.label = "same file with -o",
       .args = {"-o", "in.txt", "in.txt", "b", "X"},
       .files_before = {in},
       .files_after = {{"in.txt", "aXc"}},
       .nothing_else_changed = true},
      {.label = "same file with -a",
       .args = {"-a", "in.txt", "in.txt", "b", "X"},
       .files_before = {in},
       .files_after = {{"in.txt", "abcaXc"}},
       .nothing_else_changed = true},
      {.label = "same file without -o",
       .args = {"in.txt", "in.txt", "b", "X"},
       .files_before = {in},
       .expected_out = error_out("The outfile \"in.txt\" already exists."),
       .exit_code = 1,
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(OutputTarget, UnreadableOutfileStillExists) {
  if (under_launcher()) GTEST_SKIP() << "POSIX permission bits";
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  temp_dir dir;
  dir.write("in.txt", "abc");
  dir.write("out.txt", "keep");
  ASSERT_EQ(chmod(dir.file("out.txt").c_str(), 0), 0);
  const run_result r = run_vop({"in.txt", "out.txt", "a", "b"}, dir.path());
  EXPECT_EQ(r.out, error_out("The outfile \"out.txt\" already exists."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(chmod(dir.file("out.txt").c_str(), 0600), 0);
  EXPECT_EQ(dir.read("out.txt"), "keep");
}

TEST(FindAndInput, OrderOfTheLateChecks) {
  const e2e_case cases[] = {
      // Options only: standard input, the empty outfile passes, and the
      // missing find string ends the run.
      {.label = "options only",
       .args = {"-i", "-c"},
       .input = "abc",
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "empty find string, file",
       .args = {"in.txt", "out.txt", "", "b"},
       .files_before = {{"in.txt", "abc"}},
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "empty find string before empty input",
       .args = {"-s", "-s", "", "b"},
       .expected_out = error_out("No find string selected."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "bad outfile before empty input",
       .args = {"-s", "out?.txt", "a", "b"},
       .expected_out = error_out("The outfilename \"out?.txt\" contains illegal characters."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "empty standard input",
       .args = {"-s", "out.txt", "a", "b"},
       .expected_out = error_out("No data input."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "empty standard input with a start",
       .args = {"-S", "5", "-s", "-s", "a", "b"},
       .expected_out = error_out("No data input."),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "empty replace string is fine",
       .args = {"-s", "-s", "b", ""},
       .input = "abcb",
       .expected_out = "ac",
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Window, StartAndLength) {
  const file_spec ten = {"in.txt", "0123456789"};
  const file_spec letters = {"in.txt", "abcdefgh"};
  const e2e_case cases[] = {
      {.label = "file, start 9 of 10",
       .args = {"-S", "9", "in.txt", "-s", "x", "y"},
       .files_before = {ten},
       .expected_out = "9",
       .nothing_else_changed = true},
      {.label = "stdin, start 9 of 10",
       .args = {"-S", "9", "-s", "-s", "x", "y"},
       .input = "0123456789",
       .expected_out = "9",
       .nothing_else_changed = true},
      {.label = "file, start 10 of 10",
       .args = {"-S", "10", "in.txt", "out.txt", "x", "y"},
       .files_before = {ten},
       .expected_out = seek_report("10", "10"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "stdin, start 10 of 10",
       .args = {"-S", "10", "-s", "out.txt", "x", "y"},
       .input = "0123456789",
       .expected_out = seek_report("10", "10"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "seek report shows values before windowing",
       .args = {"-S", "12", "-l", "3", "-s", "-s", "x", "y"},
       .input = "0123456789",
       .expected_out = seek_report("10", "12"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "largest start",
       .args = {"-S", "2147483647", "in.txt", "-s", "x", "y"},
       .files_before = {ten},
       .expected_out = seek_report("10", "2147483647"),
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "file, start 2 length 3",
       .args = {"-S", "2", "-l", "3", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "cde",
       .nothing_else_changed = true},
      {.label = "stdin, start 2 length 3",
       .args = {"-S", "2", "-l", "3", "-s", "-s", "x", "y"},
       .input = "abcdefgh",
       .expected_out = "cde",
       .nothing_else_changed = true},
      {.label = "length beyond the end",
       .args = {"-S", "2", "-l", "100", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "cdefgh",
       .nothing_else_changed = true},
      {.label = "length exactly to the end",
       .args = {"-S", "2", "-l", "6", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "cdefgh",
       .nothing_else_changed = true},
      {.label = "length alone",
       .args = {"-l", "1", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "a",
       .nothing_else_changed = true},
      {.label = "largest length",
       .args = {"-S", "1", "-l", "2147483647", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "bcdefgh",
       .nothing_else_changed = true},
      {.label = "negative start ignored",
       .args = {"-S", "-5", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "abcdefgh",
       .nothing_else_changed = true},
      {.label = "smallest start ignored",
       .args = {"-S", "-2147483648", "-s", "-s", "x", "y"},
       .input = "abcdefgh",
       .expected_out = "abcdefgh",
       .nothing_else_changed = true},
      {.label = "negative length ignored",
       .args = {"-S", "3", "-l", "-5", "in.txt", "-s", "x", "y"},
       .files_before = {letters},
       .expected_out = "defgh",
       .nothing_else_changed = true},
      // Only the window is searched and written.
      {.label = "window into an outfile",
       .args = {"S", "1", "l", "4", "in.txt", "out.txt", "c", "C"},
       .files_before = {letters},
       .files_after = {{"out.txt", "bCde"}},
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(Window, ZeroBytes) {
  const std::string binary_message = error_out("Binary input data. Use the \"-b\" option.");
  const std::string zero_at_7("abcdefg\0", 8);
  const e2e_case cases[] = {
      {.label = "zero byte in a file",
       .args = {"in.bin", "out.txt", "x", "y"},
       .files_before = {{"in.bin", zero_at_7}},
       .expected_out = binary_message,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "zero byte on stdin",
       .args = {"-s", "-s", "x", "y"},
       .input = std::string("a\0b", 3),
       .expected_out = binary_message,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "zero byte after the window",
       .args = {"-l", "5", "in.bin", "-s", "x", "y"},
       .files_before = {{"in.bin", zero_at_7}},
       .expected_out = "abcde",
       .nothing_else_changed = true},
      {.label = "zero byte as the last of the window",
       .args = {"-l", "8", "in.bin", "-s", "x", "y"},
       .files_before = {{"in.bin", zero_at_7}},
       .expected_out = binary_message,
       .exit_code = 1,
       .nothing_else_changed = true},
      {.label = "zero byte before the start",
       .args = {"-S", "1", "-s", "-s", "x", "y"},
       .input = std::string("\0bcd", 4),
       .expected_out = "bcd",
       .nothing_else_changed = true},
      {.label = "-b accepts it",
       .args = {"-b", "in.bin", "-s", "g", "G"},
       .files_before = {{"in.bin", zero_at_7}},
       .expected_out = std::string("abcdefG\0", 8),
       .nothing_else_changed = true},
      {.label = "b accepts it",
       .args = {"b", "in.bin", "-s", "g", "G"},
       .files_before = {{"in.bin", zero_at_7}},
       .expected_out = std::string("abcdefG\0", 8),
       .nothing_else_changed = true},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(StandardInput, ArrivesWholeAndInOrder) {
  const std::string big = varied_text(350000);
  std::vector<e2e_case> cases;
  // Around the first read step, the reserve below it, and several steps.
  for (std::size_t size : {102299u, 102300u, 102301u, 102400u, 102401u, 204800u, 350000u}) {
    const std::string text = big.substr(0, size);
    cases.push_back({.label = "size " + std::to_string(size),
                     .args = {"-s", "-s", "#", "+"},
                     .input = text,
                     .expected_out = text,
                     .nothing_else_changed = true});
  }
  cases.push_back({.label = "window of a large input",
                   .args = {"-S", "150000", "-l", "1000", "-s", "-s", "#", "+"},
                   .input = big,
                   .expected_out = big.substr(150000, 1000),
                   .nothing_else_changed = true});
  cases.push_back({.label = "start near the end of a large input",
                   .args = {"-S", "349999", "-s", "-s", "#", "+"},
                   .input = big,
                   .expected_out = big.substr(349999),
                   .nothing_else_changed = true});
  cases.push_back({.label = "large input into an outfile",
                   .args = {"-s", "out.txt", "#", "+"},
                   .input = big,
                   .files_after = {{"out.txt", big}},
                   .nothing_else_changed = true});
  cases.push_back({.label = "seek report after a large input",
                   .args = {"-S", "350000", "-s", "-s", "#", "+"},
                   .input = big,
                   .expected_out = seek_report("350000", "350000"),
                   .exit_code = 1,
                   .nothing_else_changed = true});
  for (const auto& c : cases) run_case(c);
}

TEST(TypicalRun, IgnoreCaseAndCount) {
  const e2e_case c = {
      .label = "-i -c notes.txt out.txt Colour color",
      .args = {"-i", "-c", "notes.txt", "out.txt", "Colour", "color"},
      .files_before = {{"notes.txt", "Colour and COLOUR,\r\ncolours; no colr.\r\n"}},
      .expected_out = lines({"", "Found: 3 occurence(s)."}),
      .files_after = {{"out.txt", "color and color,\r\ncolors; no colr.\r\n"}},
      .nothing_else_changed = true,
  };
  run_case(c);
}

TEST(Memory, BufferThatCannotBeObtained) {
  if (under_launcher()) GTEST_SKIP() << "address space limit of a POSIX shell";
  // The sanitizer runtime needs far more address space than the limit.
  if (std::getenv("ASAN_OPTIONS") != nullptr) GTEST_SKIP() << "sanitizer build";
  temp_dir dir;
  dir.write("in.txt", "");
  std::filesystem::resize_file(dir.file("in.txt"), 1500000000);
  run_request request;
  request.program = "/bin/sh";
  request.args = {"-c", "ulimit -v 400000 && exec \"$0\" in.txt -s a b", vop_exe()};
  request.cwd = dir.path();
  const run_result r = run_program(request);
  EXPECT_EQ(r.out, error_out("Can not allocate the memory."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt"}));
}

}  // namespace
}  // namespace vop_test
