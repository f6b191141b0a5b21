// Cases that only the Windows build can show, run against vop.exe under
// Wine: the raw command line split by the program itself, drive letters and
// backslash paths, the program file name in the screens, the process
// services through a probe, and the version record inside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/case_table.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

#define SKIP_UNLESS_WINDOWS_BUILD() \
  if (!under_launcher()) GTEST_SKIP() << "only for the Windows build under a launcher"

// A helper program that the Windows build puts beside vop.exe.
std::string beside_vop(const std::string& name) {
  const std::string exe = vop_exe();
  const auto slash = exe.find_last_of('/');
  const std::string path = (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + name;
  if (!fs::exists(path)) throw std::runtime_error(path + " is missing; the windows preset builds it");
  return path;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Runs vop.exe with exactly this command line (program name first), through
// the launcher that hands it to CreateProcessA unchanged.
run_result run_raw_line(const std::string& line, const std::string& cwd, const std::string& input = "") {
  run_request request;
  request.program = beside_vop("raw_launch.exe");
  request.args = {vop_exe(), line.empty() ? "-" : hex(line)};
  request.cwd = cwd;
  request.input = input;
  return run_program(request);
}

// Under Wine the Unix root is drive Z:.
std::string drive_path(const std::string& unix_path) {
  std::string out = "Z:" + unix_path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string rooted_path(const std::string& unix_path) { return drive_path(unix_path).substr(2); }

// The case directory's own path, in the form a case names.
std::string substitute(std::string text, const temp_dir& dir) {
  const std::pair<std::string, std::string> marks[] = {{"@DIR@", drive_path(dir.path())},
                                                       {"@ROOTED@", rooted_path(dir.path())}};
  for (const auto& [mark, value] : marks) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

std::set<std::string> files_below(const temp_dir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_directory()) names.insert(fs::relative(e.path(), dir.path()).string());
  }
  return names;
}

// A case run either with arguments (which the launcher quotes its own way)
// or with an exact raw command line. "@DIR@" in the arguments, the line and
// the expected output stands for the case directory as a Z: path, "@ROOTED@"
// for the same without its drive.
struct windows_case {
  std::string label;
  std::vector<std::string> args;
  std::string line;
  bool raw_line = false;
  std::string input;
  std::vector<std::string> dirs_before;
  std::vector<file_spec> files_before;
  std::function<void(const temp_dir&)> setup;
  std::string expected_out;
  int exit_code = 0;
  std::vector<file_spec> files_after;
  std::vector<std::string> absent_after;
};

// Checks standard output, the exit code, an empty standard error, the files
// named afterwards, that every other file is unchanged and that nothing else
// appeared (no temporary file left behind).
void run_windows_case(const windows_case& c) {
  SCOPED_TRACE(c.label);
  auto fresh = std::make_unique<temp_dir>();
  auto run_once = [&] {
    const temp_dir& dir = *fresh;
    for (const auto& d : c.dirs_before) dir.make_dir(d);
    for (const auto& f : c.files_before) dir.write(f.name, f.bytes);
    if (c.setup) c.setup(dir);
    if (c.raw_line) return run_raw_line(substitute(c.line, dir), dir.path(), c.input);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(substitute(a, dir));
    return run_vop(args, dir.path(), c.input);
  };
  run_result r = run_once();
  // A run to which Wine gave an unwritable standard output prints nothing;
  // it is repeated once from a fresh directory (see run_case).
  if (r.out.empty() && !c.expected_out.empty()) {
    fresh = std::make_unique<temp_dir>();
    r = run_once();
  }
  const temp_dir& dir = *fresh;
  EXPECT_EQ(printable(r.out), printable(substitute(c.expected_out, dir)));
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.err, "");

  std::map<std::string, std::string> expected;
  for (const auto& f : c.files_before) expected[f.name] = f.bytes;
  for (const auto& f : c.files_after) expected[f.name] = f.bytes;
  for (const auto& name : c.absent_after) {
    EXPECT_FALSE(dir.exists(name)) << name << " exists";
    expected.erase(name);
  }
  std::set<std::string> actual = files_below(dir);
  for (const auto& [name, bytes] : expected) {
    if (!actual.count(name)) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    EXPECT_EQ(printable(dir.read(name)), printable(bytes)) << "in " << name;
    actual.erase(name);
  }
  for (const auto& name : actual) ADD_FAILURE() << name << " appeared";
}

// What the usage screen prints, asked of the program itself.
std::string usage_screen() {
  temp_dir dir;
  return run_vop({"-h"}, dir.path()).out;
}

TEST(WindowsCommandLine, WorkedExamplesAgainstTheProgram) {
  SKIP_UNLESS_WINDOWS_BUILD();
  // Each line shows its parameters through what the program does with them:
  // the infile it cannot read, the outfile that already exists, or the
  // find and replace strings of a run.
  const windows_case cases[] = {
      {.label = "five parameters",
       .line = "vop -i in.txt out.txt a b",
       .raw_line = true,
       .files_before = {{"in.txt", "xAay"}},
       .files_after = {{"out.txt", "xbby"}}},
      {.label = "runs of blanks",
       .line = "  vop   x    y   ",
       .raw_line = true,
       .files_before = {{"x", "1"}, {"y", "2"}},
       .expected_out = error_out("The outfile \"y\" already exists."),
       .exit_code = 1},
      {.label = "trailing blanks form no word",
       .line = "  vop   x    y   ",
       .raw_line = true,
       .files_before = {{"x", "1"}},
       .expected_out = error_out("No find string selected."),
       .exit_code = 1},
      // "a" and "b" are options, so this line has no positional parameter.
      {.label = "runs of blanks around two options",
       .line = "  vop   a    b   ",
       .raw_line = true,
       .expected_out = error_out("No find string selected."),
       .exit_code = 1},
      {.label = "quoted program name",
       .line = "\"C:\\My Tools\\vop.exe\" in.txt",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"in.txt\""),
       .exit_code = 1},
      {.label = "unquoted program name with a blank",
       .line = "C:\\My Tools\\vop.exe in.txt",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"Tools\\vop.exe\""),
       .exit_code = 1},
      {.label = "unquoted program name, second piece",
       .line = "C:\\My Tools\\vop.exe in.txt",
       .raw_line = true,
       .dirs_before = {"Tools"},
       .files_before = {{"Tools/vop.exe", "x"}, {"in.txt", "y"}},
       .expected_out = error_out("The outfile \"in.txt\" already exists."),
       .exit_code = 1},
      {.label = "quoted blank and empty replace",
       .line = "vop in.txt out.txt \"a b\" \"\"",
       .raw_line = true,
       .files_before = {{"in.txt", "1a b2a  b"}},
       .files_after = {{"out.txt", "12a  b"}}},
      {.label = "quoted part touching a plain part",
       .line = "vop \"ab\"cd",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"ab\""),
       .exit_code = 1},
      {.label = "the plain part is a word of its own",
       .line = "vop \"ab\"cd",
       .raw_line = true,
       .files_before = {{"ab", "x"}, {"cd", "y"}},
       .expected_out = error_out("The outfile \"cd\" already exists."),
       .exit_code = 1},
      {.label = "quote inside a plain word",
       .line = "vop ab\"cd ef\"",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"ab\"cd\""),
       .exit_code = 1},
      {.label = "quotes inside plain words as find and replace",
       .line = "vop in.txt -s ab\"cd ef\"",
       .raw_line = true,
       .files_before = {{"in.txt", "<ab\"cd>"}},
       .expected_out = "<ef\">"},
      {.label = "two quoted parts touching",
       .line = "vop \"x\"\"y\"",
       .raw_line = true,
       .files_before = {{"x", "1"}, {"y", "2"}},
       .expected_out = error_out("The outfile \"y\" already exists."),
       .exit_code = 1},
      {.label = "two quoted options touching",
       .line = "vop \"a\"\"b\"",
       .raw_line = true,
       .expected_out = error_out("No find string selected."),
       .exit_code = 1},
      {.label = "four quotes are two empty words",
       .line = "vop -S \"\"\"\"",
       .raw_line = true,
       .expected_out = error_out("Invalid number: "),
       .exit_code = 1},
      {.label = "two empty words before the find string",
       .line = "vop \"\"\"\" x",
       .raw_line = true,
       .input = "axb",
       .expected_out = error_out("Can not create the outfile: \"\""),
       .exit_code = 1},
      {.label = "unterminated quote",
       .line = "vop \"a b",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"a b\""),
       .exit_code = 1},
      {.label = "a lone quote at the end is an empty word",
       .line = "vop in.txt -s a \"",
       .raw_line = true,
       .files_before = {{"in.txt", "xay"}},
       .expected_out = "xy"},
      {.label = "backslash before the closing quote",
       .line = "vop \"C:\\dir\\\" x",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"C:\\dir\\\""),
       .exit_code = 1},
      {.label = "the word after the backslash and quote",
       .line = "vop in.txt -s \"C:\\dir\\\" x",
       .raw_line = true,
       .files_before = {{"in.txt", "<C:\\dir\\>"}},
       .expected_out = "<x>"},
      {.label = "backslash quote in a plain word",
       .line = "vop a\\\"b",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"a\\\"b\""),
       .exit_code = 1},
      {.label = "a tab joins",
       .line = "vop a\tb",
       .raw_line = true,
       .expected_out = error_out("Can not read the infile: \"a\tb\""),
       .exit_code = 1},
      {.label = "runs of blanks inside quotes",
       .line = "vop in.txt -s \"x   y  \" z",
       .raw_line = true,
       .files_before = {{"in.txt", "1x   y  2"}},
       .expected_out = "1z2"},
      {.label = "-S as the last word",
       .line = "vop -S",
       .raw_line = true,
       .expected_out = error_out("Invalid number: "),
       .exit_code = 1},
      {.label = "empty replace given",
       .line = "vop in.txt out.txt find \"\"",
       .raw_line = true,
       .files_before = {{"in.txt", "a find b"}},
       .files_after = {{"out.txt", "a  b"}}},
      {.label = "empty replace missing",
       .line = "vop in.txt out.txt find",
       .raw_line = true,
       .files_before = {{"in.txt", "a find b"}},
       .files_after = {{"out.txt", "a  b"}}},
      {.label = "bytes from 0x80 pass unchanged",
       .line = "vop in.txt -s \xe4 \xc4\x80\xff",
       .raw_line = true,
       .files_before = {{"in.txt", "a\xe4z"}},
       .expected_out = "a\xc4\x80\xffz"},
      {.label = "-i lowers by the ANSI code page",
       .line = "vop -i in.txt -s \xe4 x",
       .raw_line = true,
       .files_before = {{"in.txt", "A\xc4\xe4\xd7\xf7"}},
       .expected_out = "Axx\xd7\xf7"},
  };
  for (const auto& c : cases) run_windows_case(c);
}

TEST(WindowsCommandLine, LinesWithoutParametersShowTheUsageScreen) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const std::string usage = usage_screen();
  ASSERT_NE(usage.find("\r\nCall: vop.exe [-options]"), std::string::npos) << printable(usage);
  for (const std::string line : {"vop", "\"C:\\My Tools\\vop.exe\"", "   vop   ", "", "     "}) {
    SCOPED_TRACE("line: [" + line + "]");
    temp_dir dir;
    const run_result r = run_raw_line(line, dir.path());
    EXPECT_EQ(printable(r.out), printable(usage));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
  }
}

TEST(WindowsScreens, NameIsTheProgramFileNotTheCommandLine) {
  SKIP_UNLESS_WINDOWS_BUILD();
  // The command line calls it "tool"; the screens name the file.
  temp_dir dir;
  const run_result usage = run_raw_line("tool -h", dir.path());
  EXPECT_NE(usage.out.find("\r\nCall: vop.exe [-options] <infile|-s> <outfile|-s> <find_string> "
                           "<replace_string>\r\n"),
            std::string::npos)
      << printable(usage.out);
  const run_result examples = run_raw_line("tool -e", dir.path());
  EXPECT_NE(examples.out.find("\r\n          vop.exe infile.txt outfile.txt findstring replacestring\r\n"),
            std::string::npos)
      << printable(examples.out);
  EXPECT_EQ(examples.out.find("tool"), std::string::npos);
}

TEST(WindowsPaths, DrivesAndBackslashes) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const windows_case cases[] = {
      {.label = "C:out.txt is refused for its colon",
       .args = {"in.txt", "C:out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("The outfilename \"C:out.txt\" contains illegal characters."),
       .exit_code = 1},
      {.label = "drive-qualified infile and outfile",
       .args = {"-c", "@DIR@\\in.txt", "@DIR@\\out.txt", "a", "b"},
       .files_before = {{"in.txt", "aXa"}},
       .expected_out = lines({"", "Found: 2 occurence(s)."}),
       .files_after = {{"out.txt", "bXb"}}},
      {.label = "lower-case drive letter",
       .args = {"@DIR@\\in.txt",
                "z:"
                "@ROOTED@\\out.txt",
                "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .files_after = {{"out.txt", "b"}}},
      {.label = "paths from the root of the current drive",
       .args = {"@ROOTED@\\in.txt", "@ROOTED@\\sub\\out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {{"in.txt", "a"}},
       .files_after = {{"sub/out.txt", "b"}}},
      {.label = "relative backslash paths",
       .args = {"sub\\in.txt", "sub\\out.txt", "a", "b"},
       .dirs_before = {"sub"},
       .files_before = {{"sub/in.txt", "xa"}},
       .files_after = {{"sub/out.txt", "xb"}}},
      {.label = "both separators in one path",
       .args = {"in.txt", "@DIR@/sub\\deep/out.txt", "a", "b"},
       .dirs_before = {"sub/deep"},
       .files_before = {{"in.txt", "a"}},
       .files_after = {{"sub/deep/out.txt", "b"}}},
      {.label = "missing drive-qualified infile",
       .args = {"@DIR@\\none.txt", "out.txt", "a", "b"},
       .expected_out = error_out("Can not read the infile: \"@DIR@\\none.txt\""),
       .exit_code = 1},
      {.label = "empty infile by a drive-qualified path",
       .args = {"@DIR@\\data\\empty.txt", "out.txt", "a"},
       .dirs_before = {"data"},
       .files_before = {{"data/empty.txt", ""}},
       .expected_out = error_out("The infile \"empty.txt\" has a size of zero."),
       .exit_code = 1},
      {.label = "missing drive-qualified directory",
       .args = {"in.txt", "@DIR@\\missing\\out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("The output directory \"@DIR@\\missing\\\" does not exist."),
       .exit_code = 1},
      {.label = "a file as the directory",
       .args = {"in.txt", "in.txt\\out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("The output directory \"in.txt\\\" does not exist."),
       .exit_code = 1},
      {.label = "the drive root as the directory",
       .args = {"in.txt", "Z:\\", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("Can not create the outfile: \"Z:\\\""),
       .exit_code = 1},
  };
  for (const auto& c : cases) run_windows_case(c);
}

TEST(WindowsPaths, DirectoryBeyondThePathLimit) {
  SKIP_UNLESS_WINDOWS_BUILD();
  // Five levels of 60 characters: the search path is longer than the 260
  // bytes the system allows, so the directory counts as missing even though
  // it is there.
  std::string unix_dir, typed_dir;
  for (int level = 0; level < 5; ++level) {
    const std::string part(60, static_cast<char>('a' + level));
    unix_dir += part + "/";
    typed_dir += part + "\\";
  }
  const windows_case c = {.label = "over the limit",
                          .args = {"in.txt", typed_dir + "out.txt", "a", "b"},
                          .dirs_before = {unix_dir},
                          .files_before = {{"in.txt", "a"}},
                          .expected_out = error_out("The output directory \"" + typed_dir + "\" does not exist."),
                          .exit_code = 1};
  run_windows_case(c);
}

TEST(WindowsOutfile, WhatTheSystemRefusesOrWritesInPlace) {
  SKIP_UNLESS_WINDOWS_BUILD();
  auto make_read_only = [](const temp_dir& dir) { chmod(dir.file("out.txt").c_str(), 0444); };
  const windows_case cases[] = {
      {.label = "the NUL device exists",
       .args = {"in.txt", "NUL", "a", "b"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("The outfile \"NUL\" already exists."),
       .exit_code = 1},
      {.label = "the NUL device takes the output in place",
       .args = {"-o", "in.txt", "NUL", "a", "b"},
       .files_before = {{"in.txt", "a"}}},
      {.label = "a read-only outfile is not replaced",
       .args = {"-o", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}, {"out.txt", "old"}},
       .setup = make_read_only,
       .expected_out = error_out("Can not create the outfile: \"out.txt\""),
       .exit_code = 1},
      {.label = "a read-only outfile is not appended to",
       .args = {"-a", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "a"}, {"out.txt", "old"}},
       .setup = make_read_only,
       .expected_out = error_out("Can not create the outfile: \"out.txt\""),
       .exit_code = 1},
      {.label = "an existing directory with a trailing backslash",
       .args = {"-o", "in.txt", "data\\", "a", "b"},
       .dirs_before = {"data"},
       .files_before = {{"in.txt", "a"}},
       .expected_out = error_out("Can not create the outfile: \"data\\\""),
       .exit_code = 1},
      {.label = "a replaced outfile holds the output alone",
       .args = {"-o", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "xa"}, {"out.txt", "a much longer old content"}},
       .files_after = {{"out.txt", "xb"}}},
      {.label = "one of two hard links is written in place",
       .args = {"-o", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "xa"}, {"out.txt", "old"}},
       .setup = [](const temp_dir& dir) { link(dir.file("out.txt").c_str(), dir.file("other.txt").c_str()); },
       .files_after = {{"out.txt", "xb"}, {"other.txt", "xb"}}},
      // Wine shows the Unix device that is always full as Z:\dev\full.
      {.label = "a write the system refuses",
       .args = {"-o", "-c", "in.txt", "Z:\\dev\\full", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = error_out("Can not write the outfile: \"Z:\\dev\\full\""),
       .exit_code = 1},
      {.label = "an append the system refuses",
       .args = {"-a", "-p", "in.txt", "Z:\\dev\\full", "a", "b"},
       .files_before = {{"in.txt", "aaa"}},
       .expected_out = error_out("Can not write the outfile: \"Z:\\dev\\full\""),
       .exit_code = 1},
      {.label = "append to a missing outfile",
       .args = {"-a", "in.txt", "@DIR@\\out.txt", "a", "b"},
       .files_before = {{"in.txt", "xa"}},
       .files_after = {{"out.txt", "xb"}}},
      {.label = "append after the old content",
       .args = {"-a", "in.txt", "out.txt", "a", "b"},
       .files_before = {{"in.txt", "xa"}, {"out.txt", "old"}},
       .files_after = {{"out.txt", "oldxb"}}},
  };
  for (const auto& c : cases) run_windows_case(c);
}

TEST(WindowsStreams, NoStandardOutputKeepsTheExitCodes) {
  SKIP_UNLESS_WINDOWS_BUILD();
  // The output data that cannot reach standard output fails the run.
  temp_dir dir;
  dir.write("in.txt", "a");
  for (const auto& [args, code] :
       std::vector<std::pair<std::vector<std::string>, int>>{{{"-v"}, 0},
                                                             {{"none.txt", "out.txt", "a", "b"}, 1},
                                                             {{"in.txt", "out.txt", "a", "b"}, 0},
                                                             {{"in.txt", "-s", "a", "b"}, 1}}) {
    run_request request;
    request.args = args;
    request.cwd = dir.path();
    request.close_stdout = true;
    const run_result r = run_program(request);
    EXPECT_EQ(r.exit_code, code) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
}

// The lowering that Windows-1252 gives, the code page Wine runs with here.
std::string windows_1252_lowered() {
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) {
    int lowered = b;
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) lowered = b + 0x20;
    if (b == 0x8A || b == 0x8C || b == 0x8E) lowered = b + 0x10;
    if (b == 0x9F) lowered = 0xFF;
    table[static_cast<std::size_t>(b)] = static_cast<char>(lowered);
  }
  return table;
}

TEST(WindowsServices, ConsoleFaultsAndMemory) {
  SKIP_UNLESS_WINDOWS_BUILD();
  struct probe_case {
    std::string what;
    std::string expected_out;
    int exit_code;
  };
  const probe_case cases[] = {
      {"empty-line", "\r\n", 0},
      {"high-bytes", "\x80\xe4\xff\r\n", 0},
      {"long-line", std::string(3000, 'x') + "\r\n", 0},
      {"output-then-line", "hello\r\nFound: 0 occurence(s).\r\n", 0},
      {"fatal", "\r\nNo data input.\r\n", 1},
      {"access-violation", error_out("Memory allocation/write error."), 1},
      {"bad-alloc", error_out("Memory allocation/write error."), 1},
      {"divide-by-zero", error_out("An unknown error occured."), 1},
      {"stack-overflow", error_out("An unknown error occured."), 1},
      {"uncaught", error_out("An unknown error occured."), 1},
      {"uncaught-bad-alloc", error_out("Memory allocation/write error."), 1},
      {"length-error", error_out("Memory allocation/write error."), 1},
      {"blocks", "ok\r\n", 0},
      {"lower", windows_1252_lowered(), 0},
  };
  const std::string probe = beside_vop("services_probe.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run_request request;
    request.program = probe;
    request.args = {c.what};
    const run_result r = run_program(request);
    EXPECT_EQ(printable(r.out), printable(c.expected_out));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
  }
}

// A little reader of the PE file: enough to find the resources and the
// imported libraries.
class pe_file {
 public:
  explicit pe_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
    const std::uint32_t pe = u32(0x3C);
    if (u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
    const std::uint32_t coff = pe + 4;
    const std::uint16_t sections = u16(coff + 2);
    optional_ = coff + 20;
    if (u16(optional_) != 0x20B) throw std::runtime_error("not a 64-bit image");
    const std::uint32_t section_table = optional_ + u16(coff + 16);
    for (std::uint16_t i = 0; i < sections; ++i) {
      const std::uint32_t s = section_table + 40u * i;
      sections_.push_back({u32(s + 12), std::max(u32(s + 8), u32(s + 16)), u32(s + 20)});
    }
  }

  std::uint16_t u16(std::size_t at) const {
    need(at, 2);
    return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }

  // File offset and size of a data directory entry (1 imports, 2 resources).
  std::pair<std::uint32_t, std::uint32_t> directory(int index) const {
    const std::uint32_t entry = optional_ + 112 + 8u * static_cast<std::uint32_t>(index);
    return {offset_of(u32(entry)), u32(entry + 4)};
  }

  std::uint32_t offset_of(std::uint32_t rva) const {
    for (const auto& s : sections_) {
      if (rva >= s.rva && rva < s.rva + s.size) return rva - s.rva + s.file_offset;
    }
    throw std::runtime_error("address outside every section");
  }

  std::string c_string(std::size_t at) const {
    std::string out;
    while (byte(at) != 0) out += static_cast<char>(byte(at++));
    return out;
  }

  // UTF-16 text from at up to its NUL or the limit, narrowed (the texts
  // checked here are ASCII).
  std::string wide_string(std::size_t at, std::size_t limit, std::size_t& end) const {
    std::string out;
    while (at + 1 < limit && u16(at) != 0) {
      out += static_cast<char>(u16(at) & 0xFF);
      at += 2;
    }
    end = at + 2;
    return out;
  }

 private:
  struct section {
    std::uint32_t rva, size, file_offset;
  };
  void need(std::size_t at, std::size_t n) const {
    if (at + n > bytes_.size()) throw std::runtime_error("read past the end of the file");
  }
  unsigned byte(std::size_t at) const {
    need(at, 1);
    return static_cast<unsigned char>(bytes_[at]);
  }
  std::string bytes_;
  std::uint32_t optional_ = 0;
  std::vector<section> sections_;
};

struct version_record {
  std::uint32_t file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  std::map<std::string, std::string> strings;
};

std::size_t align4(std::size_t at, std::size_t base) { return base + ((at - base + 3) & ~std::size_t{3}); }

// One block of the version resource and its children: the fixed part from
// the root, the texts from the String blocks.
void read_version_block(const pe_file& pe, std::size_t at, std::size_t base, int depth, version_record& record) {
  const std::size_t length = pe.u16(at);
  const std::size_t value_length = pe.u16(at + 2);
  const bool text = pe.u16(at + 4) == 1;
  const std::size_t end = at + length;
  std::size_t after_key = 0;
  const std::string key = pe.wide_string(at + 6, end, after_key);
  const std::size_t value = align4(after_key, base);
  if (depth == 0) {
    if (key != "VS_VERSION_INFO" || pe.u32(value) != 0xFEEF04BD) throw std::runtime_error("no version record");
    record.file_ms = pe.u32(value + 8);
    record.file_ls = pe.u32(value + 12);
    record.product_ms = pe.u32(value + 16);
    record.product_ls = pe.u32(value + 20);
  }
  if (depth == 3 && text) {
    std::size_t unused = 0;
    record.strings[key] = pe.wide_string(value, end, unused);
    return;
  }
  std::size_t child = align4(value + (text ? 2 * value_length : value_length), base);
  while (child + 6 <= end && pe.u16(child) != 0) {
    read_version_block(pe, child, base, depth + 1, record);
    child = align4(child + pe.u16(child), base);
  }
}

// Resource type 16 (RT_VERSION), first name, first language.
version_record read_version_record(const pe_file& pe) {
  const std::uint32_t root = pe.directory(2).first;
  std::uint32_t table = root;
  std::uint32_t entry_data = 0;
  for (int level = 0; level < 3; ++level) {
    const std::uint32_t count = pe.u16(table + 12) + pe.u16(table + 14);
    std::uint32_t chosen = 0;
    bool found = false;
    for (std::uint32_t i = 0; i < count && !found; ++i) {
      const std::uint32_t entry = table + 16 + 8 * i;
      if (level > 0 || pe.u32(entry) == 16) {
        chosen = pe.u32(entry + 4);
        found = true;
      }
    }
    if (!found) throw std::runtime_error("no version resource");
    if (level < 2) {
      table = root + (chosen & 0x7FFFFFFF);
    } else {
      entry_data = root + chosen;
    }
  }
  const std::uint32_t start = pe.offset_of(pe.u32(entry_data));
  version_record record;
  read_version_block(pe, start, start, 0, record);
  return record;
}

TEST(WindowsFile, VersionRecord) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const pe_file pe(vop_exe());
  version_record record = read_version_record(pe);
  EXPECT_EQ(record.file_ms, 0x00010001u);
  EXPECT_EQ(record.file_ls, 0x00000000u);
  EXPECT_EQ(record.product_ms, 0x00010001u);
  EXPECT_EQ(record.product_ls, 0x00000000u);
  EXPECT_EQ(record.strings["FileVersion"], "1.1");
  EXPECT_EQ(record.strings["ProductVersion"], "1.1");
  EXPECT_EQ(record.strings["FileDescription"], "Vop - Find and replace utility");
  EXPECT_EQ(record.strings["CompanyName"], "Orvane");
  // The maker's web address is the one the screens print.
  EXPECT_EQ(record.strings["WWW"], "https://orvane.example/vop");
  const std::string version = run_vop({"-v"}).out;
  EXPECT_NE(version.find("Available at: " + record.strings["WWW"] + "\r\n"), std::string::npos);
}

TEST(WindowsFile, ImportsOnlySystemLibraries) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const pe_file pe(vop_exe());
  std::set<std::string> libraries;
  for (std::uint32_t entry = pe.directory(1).first; pe.u32(entry + 12) != 0; entry += 20) {
    std::string name = pe.c_string(pe.offset_of(pe.u32(entry + 12)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    libraries.insert(name);
  }
  // The C runtime of the system itself, no libstdc++ or libgcc beside it.
  EXPECT_EQ(libraries, (std::set<std::string>{"kernel32.dll", "msvcrt.dll", "user32.dll"}));
}

}  // namespace
}  // namespace vop_test
