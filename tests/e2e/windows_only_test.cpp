// Cases that only the Windows build can show, run against vop.exe under
// Wine: the raw command line split by the program itself, drive letters and
// backslash paths, the program file name in the screens, the process
// services through a probe, and the version record inside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/screens.h"
#include "tests/support/bytes.h"
#include "tests/support/pe_file.h"

namespace vop_test {
namespace {

#define SKIP_UNLESS_WINDOWS_BUILD() \
  if (!under_launcher()) GTEST_SKIP() << "only for the Windows build under a launcher"

TEST(WindowsCommandLine, WorkedExamplesAgainstTheProgram) {
  // Each line shows its parameters through what the program does with them:
  // the infile it cannot read, the outfile that already exists, or the
  // find and replace strings of a run.
  const e2e_case cases[] = {
      call_raw("five parameters", "vop -i in.txt out.txt a b").file("in.txt", "xAay").writes("out.txt", "xbby"),
      call_raw("runs of blanks", "  vop   x    y   ")
          .file("x", "1")
          .file("y", "2")
          .fails("The outfile \"y\" already exists."),
      call_raw("trailing blanks form no word", "  vop   x    y   ").file("x", "1").fails("No find string selected."),
      // "a" and "b" are options, so this line has no positional parameter.
      call_raw("runs of blanks around two options", "  vop   a    b   ").fails("No find string selected."),
      call_raw("quoted program name", "\"C:\\My Tools\\vop.exe\" in.txt").fails("Can not read the infile: \"in.txt\""),
      call_raw("unquoted program name with a blank", "C:\\My Tools\\vop.exe in.txt")
          .fails("Can not read the infile: \"Tools\\vop.exe\""),
      call_raw("unquoted program name, second piece", "C:\\My Tools\\vop.exe in.txt")
          .dir("Tools")
          .file("Tools/vop.exe", "x")
          .file("in.txt", "y")
          .fails("The outfile \"in.txt\" already exists."),
      call_raw("quoted blank and empty replace", "vop in.txt out.txt \"a b\" \"\"")
          .file("in.txt", "1a b2a  b")
          .writes("out.txt", "12a  b"),
      call_raw("quoted part touching a plain part", "vop \"ab\"cd").fails("Can not read the infile: \"ab\""),
      call_raw("the plain part is a word of its own", "vop \"ab\"cd")
          .file("ab", "x")
          .file("cd", "y")
          .fails("The outfile \"cd\" already exists."),
      call_raw("quote inside a plain word", "vop ab\"cd ef\"").fails("Can not read the infile: \"ab\"cd\""),
      call_raw("quotes inside plain words as find and replace", "vop in.txt -s ab\"cd ef\"")
          .file("in.txt", "<ab\"cd>")
          .prints("<ef\">"),
      call_raw("two quoted parts touching", "vop \"x\"\"y\"")
          .file("x", "1")
          .file("y", "2")
          .fails("The outfile \"y\" already exists."),
      call_raw("two quoted options touching", "vop \"a\"\"b\"").fails("No find string selected."),
      call_raw("four quotes are two empty words", "vop -S \"\"\"\"").fails("Invalid number: "),
      call_raw("two empty words before the find string", "vop \"\"\"\" x")
          .feed("axb")
          .fails("Can not create the outfile: \"\""),
      call_raw("unterminated quote", "vop \"a b").fails("Can not read the infile: \"a b\""),
      call_raw("a lone quote at the end is an empty word", "vop in.txt -s a \"").file("in.txt", "xay").prints("xy"),
      call_raw("backslash before the closing quote", "vop \"C:\\dir\\\" x")
          .fails("Can not read the infile: \"C:\\dir\\\""),
      call_raw("the word after the backslash and quote", "vop in.txt -s \"C:\\dir\\\" x")
          .file("in.txt", "<C:\\dir\\>")
          .prints("<x>"),
      call_raw("backslash quote in a plain word", "vop a\\\"b").fails("Can not read the infile: \"a\\\"b\""),
      call_raw("a tab joins", "vop a\tb").fails("Can not read the infile: \"a\tb\""),
      call_raw("runs of blanks inside quotes", "vop in.txt -s \"x   y  \" z").file("in.txt", "1x   y  2").prints("1z2"),
      call_raw("-S as the last word", "vop -S").fails("Invalid number: "),
      call_raw("empty replace given", "vop in.txt out.txt find \"\"")
          .file("in.txt", "a find b")
          .writes("out.txt", "a  b"),
      call_raw("empty replace missing", "vop in.txt out.txt find").file("in.txt", "a find b").writes("out.txt", "a  b"),
      call_raw("bytes from 0x80 pass unchanged", "vop in.txt -s \xe4 \xc4\x80\xff")
          .file("in.txt", "a\xe4z")
          .prints("a\xc4\x80\xffz"),
      call_raw("-i lowers by the ANSI code page", "vop -i in.txt -s \xe4 x")
          .file("in.txt", "A\xc4\xe4\xd7\xf7")
          .prints("Axx\xd7\xf7"),
  };
  run_cases(cases);
}

TEST(WindowsCommandLine, LinesWithoutParametersShowTheUsageScreen) {
  std::vector<e2e_case> cases;
  for (const std::string line : {"vop", "\"C:\\My Tools\\vop.exe\"", "   vop   ", "", "     "})
    cases.push_back(call_raw("line: [" + line + "]", line).prints(usage_screen("vop.exe")));
  run_cases(cases);
}

// The command line calls it "tool"; the screens name the file.
TEST(WindowsScreens, NameIsTheProgramFileNotTheCommandLine) {
  const e2e_case cases[] = {
      call_raw("usage", "tool -h").prints(usage_screen("vop.exe")),
      call_raw("examples", "tool -e").prints(examples_screen("vop.exe")),
  };
  run_cases(cases);
}

TEST(WindowsPaths, DrivesAndBackslashes) {
  const e2e_case cases[] = {
      call("C:out.txt is refused for its colon", {"in.txt", "C:out.txt", "a", "b"})
          .file("in.txt", "a")
          .fails("The outfilename \"C:out.txt\" contains illegal characters.")
          .windows_only(),
      call("drive-qualified infile and outfile", {"-c", "@DIR@\\in.txt", "@DIR@\\out.txt", "a", "b"})
          .file("in.txt", "aXa")
          .prints(lines({"", "Found: 2 occurence(s)."}))
          .writes("out.txt", "bXb")
          .windows_only(),
      call("lower-case drive letter", {"@DIR@\\in.txt",
                                       "z:"
                                       "@ROOTED@\\out.txt",
                                       "a", "b"})
          .file("in.txt", "a")
          .writes("out.txt", "b")
          .windows_only(),
      call("paths from the root of the current drive", {"@ROOTED@\\in.txt", "@ROOTED@\\sub\\out.txt", "a", "b"})
          .dir("sub")
          .file("in.txt", "a")
          .writes("sub/out.txt", "b")
          .windows_only(),
      call("relative backslash paths", {"sub\\in.txt", "sub\\out.txt", "a", "b"})
          .dir("sub")
          .file("sub/in.txt", "xa")
          .writes("sub/out.txt", "xb")
          .windows_only(),
      call("both separators in one path", {"in.txt", "@DIR@/sub\\deep/out.txt", "a", "b"})
          .dir("sub/deep")
          .file("in.txt", "a")
          .writes("sub/deep/out.txt", "b")
          .windows_only(),
      call("missing drive-qualified infile", {"@DIR@\\none.txt", "out.txt", "a", "b"})
          .fails("Can not read the infile: \"@DIR@\\none.txt\"")
          .windows_only(),
      call("empty infile by a drive-qualified path", {"@DIR@\\data\\empty.txt", "out.txt", "a"})
          .dir("data")
          .file("data/empty.txt", "")
          .fails("The infile \"empty.txt\" has a size of zero.")
          .windows_only(),
      call("missing drive-qualified directory", {"in.txt", "@DIR@\\missing\\out.txt", "a", "b"})
          .file("in.txt", "a")
          .fails("The output directory \"@DIR@\\missing\\\" does not exist.")
          .windows_only(),
      call("a file as the directory", {"in.txt", "in.txt\\out.txt", "a", "b"})
          .file("in.txt", "a")
          .fails("The output directory \"in.txt\\\" does not exist.")
          .windows_only(),
      call("the drive root as the directory", {"in.txt", "Z:\\", "a", "b"})
          .file("in.txt", "a")
          .fails("Can not create the outfile: \"Z:\\\"")
          .windows_only(),
  };
  run_cases(cases);
}

TEST(WindowsPaths, DirectoryBeyondThePathLimit) {
  // Five levels of 60 characters: the search path is longer than the 260
  // bytes the system allows, so the directory counts as missing even though
  // it is there.
  std::string unix_dir, typed_dir;
  for (int level = 0; level < 5; ++level) {
    const std::string part(60, static_cast<char>('a' + level));
    unix_dir += part + "/";
    typed_dir += part + "\\";
  }
  const e2e_case c = call("over the limit", {"in.txt", typed_dir + "out.txt", "a", "b"})
                         .dir(unix_dir)
                         .file("in.txt", "a")
                         .fails("The output directory \"" + typed_dir + "\" does not exist.")
                         .windows_only();
  run_case(c);
}

TEST(WindowsOutfile, WhatTheSystemRefusesOrWritesInPlace) {
  auto make_read_only = [](const temp_dir& dir) { chmod(dir.file("out.txt").c_str(), 0444); };
  const e2e_case cases[] = {
      call("the NUL device exists", {"in.txt", "NUL", "a", "b"})
          .file("in.txt", "a")
          .fails("The outfile \"NUL\" already exists.")
          .windows_only(),
      call("the NUL device takes the output in place", {"-o", "in.txt", "NUL", "a", "b"})
          .file("in.txt", "a")
          .windows_only(),
      call("a read-only outfile is not replaced", {"-o", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "a")
          .file("out.txt", "old")
          .prepare(make_read_only)
          .fails("Can not create the outfile: \"out.txt\"")
          .windows_only(),
      call("a read-only outfile is not appended to", {"-a", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "a")
          .file("out.txt", "old")
          .prepare(make_read_only)
          .fails("Can not create the outfile: \"out.txt\"")
          .windows_only(),
      call("an existing directory with a trailing backslash", {"-o", "in.txt", "data\\", "a", "b"})
          .dir("data")
          .file("in.txt", "a")
          .fails("Can not create the outfile: \"data\\\"")
          .windows_only(),
      call("a replaced outfile holds the output alone", {"-o", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "xa")
          .file("out.txt", "a much longer old content")
          .writes("out.txt", "xb")
          .windows_only(),
      call("a symbolic link stays and the file it points to is replaced", {"-o", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "xa")
          .file("target.txt", "old")
          .prepare([](const temp_dir& dir) { symlink("target.txt", dir.file("out.txt").c_str()); })
          .writes("target.txt", "xb")
          .writes("out.txt", "xb")
          .windows_only(),
      call("one of two hard links is written in place", {"-o", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "xa")
          .file("out.txt", "old")
          .prepare([](const temp_dir& dir) { link(dir.file("out.txt").c_str(), dir.file("other.txt").c_str()); })
          .writes("out.txt", "xb")
          .writes("other.txt", "xb")
          .windows_only(),
      // Wine shows the Unix device that is always full as Z:\dev\full.
      call("a write the system refuses", {"-o", "-c", "in.txt", "Z:\\dev\\full", "a", "b"})
          .file("in.txt", "aaa")
          .fails("Can not write the outfile: \"Z:\\dev\\full\"")
          .windows_only(),
      call("an append the system refuses", {"-a", "-p", "in.txt", "Z:\\dev\\full", "a", "b"})
          .file("in.txt", "aaa")
          .fails("Can not write the outfile: \"Z:\\dev\\full\"")
          .windows_only(),
      call("append to a missing outfile", {"-a", "in.txt", "@DIR@\\out.txt", "a", "b"})
          .file("in.txt", "xa")
          .writes("out.txt", "xb")
          .windows_only(),
      call("append after the old content", {"-a", "in.txt", "out.txt", "a", "b"})
          .file("in.txt", "xa")
          .file("out.txt", "old")
          .writes("out.txt", "oldxb")
          .windows_only(),
  };
  run_cases(cases);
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

TEST(WindowsStreams, MissingStandardHandlesAreTheNullDevice) {
  // Started without a standard handle, the program writes there into the
  // void and reads the end of the data, and ends as it would with the
  // handle present.
  const e2e_case cases[] = {
      call_raw("output data and report without standard output", "vop -c in.txt -s a b")
          .without_handles("out:null")
          .file("in.txt", "xa"),
      call_raw("the same with an invalid handle", "vop -c in.txt -s a b")
          .without_handles("out:invalid")
          .file("in.txt", "xa"),
      call_raw("an outfile run without any standard handle", "vop -c in.txt out.txt a b")
          .without_handles("in:null,out:null,err:invalid")
          .file("in.txt", "xa")
          .writes("out.txt", "xb"),
      call_raw("a refusal keeps its exit code", "vop none.txt out.txt a b").without_handles("out:invalid").exits(1),
      call_raw("the version screen", "vop -v").without_handles("out:null,err:null"),
      call_raw("no standard input is no data", "vop -s out.txt a b")
          .without_handles("in:null")
          .feed("xa")
          .fails("No data input."),
      call_raw("an invalid standard input is no data", "vop -s -s a b")
          .without_handles("in:invalid")
          .feed("xa")
          .fails("No data input."),
  };
  run_cases(cases);
}

// The lowering that Windows-1252 gives, the code page Wine runs with here.
std::string windows_1252_lowered() {
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(windows_1252_lower(b));
  return table;
}

TEST(WindowsServices, ConsoleFaultsAndMemory) {
  const std::string probe = beside_vop("services_probe.exe");
  auto probe_case = [&](const std::string& what) { return call(what, {what}).with_program(probe).windows_only(); };
  const e2e_case cases[] = {
      probe_case("empty-line").prints("\r\n"),
      probe_case("high-bytes").prints("\x80\xe4\xff\r\n"),
      probe_case("long-line").prints(std::string(3000, 'x') + "\r\n"),
      probe_case("output-then-line").prints("hello\r\nFound: 0 occurence(s).\r\n"),
      probe_case("fatal").fails("No data input."),
      probe_case("access-violation").fails("Memory allocation/write error."),
      probe_case("bad-alloc").fails("Memory allocation/write error."),
      probe_case("divide-by-zero").fails("An unknown error occured."),
      probe_case("stack-overflow").fails("An unknown error occured."),
      probe_case("uncaught").fails("An unknown error occured."),
      probe_case("uncaught-bad-alloc").fails("Memory allocation/write error."),
      probe_case("length-error").fails("Memory allocation/write error."),
      probe_case("blocks").prints("ok\r\n"),
      probe_case("lower").prints(windows_1252_lowered()),
  };
  run_cases(cases);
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
  // The maker's web address is the one the screens print (the version
  // screen is compared byte for byte under Wine too).
  EXPECT_EQ(record.strings["WWW"], "https://orvane.example/vop");
  EXPECT_NE(version_screen().find("Available at: " + record.strings["WWW"] + "\r\n"), std::string::npos);
}

TEST(WindowsFile, ImportsOnlySystemLibraries) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const pe_file pe(vop_exe());
  const std::vector<std::string> imports = imported_libraries(pe);
  const std::set<std::string> libraries(imports.begin(), imports.end());
  // The C runtime of the system itself, no libstdc++ or libgcc beside it.
  EXPECT_EQ(libraries, (std::set<std::string>{"kernel32.dll", "msvcrt.dll", "user32.dll"}));
}

}  // namespace
}  // namespace vop_test
