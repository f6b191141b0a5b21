// What may be read: infiles by name, the placeholders for standard input,
// empty and over-large data, and standard input arriving whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace vop_test {
namespace {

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
      call("missing infile", {"missing.txt", "out.txt", "a", "b"}).fails("Can not read the infile: \"missing.txt\""),
      call("directory as infile", {"data", "out.txt", "a", "b"}).dir("data").fails("Can not read the infile: \"data\""),
      call("missing infile shown as typed", {"sub\\none.txt", "out.txt", "a", "b"})
          .dir("sub")
          .fails("Can not read the infile: \"sub\\none.txt\""),
      // The infile is looked at before the outfile.
      call("missing infile, bad outfile", {"missing.txt", "out?.txt", "a", "b"})
          .fails("Can not read the infile: \"missing.txt\""),
      call("long form is no placeholder", {"--stdin", "out.txt", "a", "b"})
          .feed("abc")
          .fails("Can not read the infile: \"--stdin\""),
      call("directory s reads standard input", {"s", "-s", "x", "y"}).feed("from stdin").dir("s").prints("from stdin"),
      call("-s reads standard input", {"-s", "-s", "x", "y"}).feed("from stdin").prints("from stdin"),
      call("empty infile reads standard input", {"", "-s", "x", "y"}).feed("from stdin").prints("from stdin"),
      // A file named like the placeholder wins; -o lets the outfile -s be
      // standard output although a file of that name exists.
      call("file -s read as a file", {"-o", "-s", "-s", "x", "y"})
          .feed("from stdin")
          .file("-s", "from file")
          .prints("from file"),
      call("file s read as a file", {"s", "out.txt", "a", "A"})
          .feed("from stdin")
          .file("s", "data")
          .writes("out.txt", "dAtA"),
      call("size of zero names the file only", {"data\\empty.txt", "out.txt", "a", "b"})
          .dir("data")
          .file("data/empty.txt", "")
          .fails("The infile \"empty.txt\" has a size of zero."),
      call("size of zero, slash path", {"data/empty.txt", "out.txt", "a", "b"})
          .dir("data")
          .file("data/empty.txt", "")
          .fails("The infile \"empty.txt\" has a size of zero."),
      // The size is tested before the outfile.
      call("size of zero before an existing outfile", {"empty.txt", "out.txt", "a", "b"})
          .file("empty.txt", "")
          .file("out.txt", "old")
          .fails("The infile \"empty.txt\" has a size of zero."),
  };
  run_cases(cases);
}

TEST(Infile, PlaceholdersAndNames) {
  const e2e_case cases[] = {
      // A file of the placeholder's name is an infile like any other, with
      // the infile's own refusals.
      call("empty file s", {"s", "out.txt", "a", "b"})
          .feed("from stdin")
          .file("s", "")
          .fails("The infile \"s\" has a size of zero."),
      call("file -s with a start beyond it", {"-o", "-S", "3", "-s", "-s", "a", "b"})
          .feed("from stdin")
          .file("-s", "abc")
          .prints(seek_report("3", "3"))
          .exits(1),
      call("directory -s reads standard input", {"-S", "5", "-s", "-s", "x", "y"})
          .feed("from stdin")
          .dir("-s")
          .prints("stdin"),
      call("a directory with its separator", {"data/", "out.txt", "a", "b"})
          .dir("data")
          .fails("Can not read the infile: \"data/\""),
      call("bare minus", {"-", "-s", "a", "b"}).feed("abc").fails("Can not read the infile: \"-\""),
      call("upper-case option letter is no option", {"-O", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "abc")
          .fails("Can not read the infile: \"-O\""),
  };
  run_cases(cases);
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
    request.args = {"-c", "head -c " + c.bytes + " /dev/zero | exec $VOP_EMULATOR \"$0\" -s out.txt a b", vop_exe()};
    request.cwd = dir.path();
    const run_result r = run_program(request);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(StandardInput, ArrivesWholeAndInOrder) {
  const std::string big = varied_text(350000);
  std::vector<e2e_case> cases;
  // Around the first read step, the reserve below it, and several steps.
  for (std::size_t size : {102299u, 102300u, 102301u, 102400u, 102401u, 204800u, 350000u}) {
    const std::string text = big.substr(0, size);
    cases.push_back(call("size " + std::to_string(size), {"-s", "-s", "#", "+"}).feed(text).prints(text));
  }
  cases.push_back(call("window of a large input", {"-S", "150000", "-l", "1000", "-s", "-s", "#", "+"})
                      .feed(big)
                      .prints(big.substr(150000, 1000)));
  cases.push_back(call("start near the end of a large input", {"-S", "349999", "-s", "-s", "#", "+"})
                      .feed(big)
                      .prints(big.substr(349999)));
  cases.push_back(call("large input into an outfile", {"-s", "out.txt", "#", "+"}).feed(big).writes("out.txt", big));
  cases.push_back(call("seek report after a large input", {"-S", "350000", "-s", "-s", "#", "+"})
                      .feed(big)
                      .prints(seek_report("350000", "350000"))
                      .exits(1));
  // Past the part of the input's block that is usable from the start.
  const std::string larger = varied_text(9000000);
  cases.push_back(call("several stretches of the block", {"-s", "-s", "#", "+"}).feed(larger).prints(larger));
  cases.push_back(call("a window past the first stretch", {"-S", "8388000", "-l", "1000", "-s", "-s", "#", "+"})
                      .feed(larger)
                      .prints(larger.substr(8388000, 1000)));
  run_cases(cases);
}

}  // namespace
}  // namespace vop_test
