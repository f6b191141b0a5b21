// Where the output goes: the outfile's directory and name checks, existing
// outfiles and the modes that may replace or append to them, links, devices,
// and what replacing a file keeps.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/posix_tools.h"

namespace fs = std::filesystem;

namespace vop_test {
namespace {

TEST(OutputTarget, DirectoryAndName) {
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      call("C:out.txt", {"in.txt", "C:out.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"C:out.txt\" contains illegal characters."),
      call("missing\\out.txt", {"in.txt", "missing\\out.txt", "a", "b"})
          .file(in)
          .fails("The output directory \"missing\\\" does not exist."),
      call("missing/out.txt", {"in.txt", "missing/out.txt", "a", "b"})
          .file(in)
          .fails("The output directory \"missing/\" does not exist."),
      call("file as directory", {"in.txt", "in.txt\\out.txt", "a", "b"})
          .file(in)
          .fails("The output directory \"in.txt\\\" does not exist."),
      // The directory is tested before the name.
      call("missing directory and a bad name", {"in.txt", "missing/out?.txt", "a", "b"})
          .file(in)
          .fails("The output directory \"missing/\" does not exist."),
      call("out?.txt", {"in.txt", "out?.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out?.txt\" contains illegal characters."),
      call("out*.txt", {"in.txt", "out*.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out*.txt\" contains illegal characters."),
      call("out<.txt", {"in.txt", "out<.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out<.txt\" contains illegal characters."),
      call("out>.txt", {"in.txt", "out>.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out>.txt\" contains illegal characters."),
      call("bar in the name", {"in.txt", "dir/out|x.txt", "a", "b"})
          .dir("dir")
          .file(in)
          .fails("The outfilename \"out|x.txt\" contains illegal characters."),
      call("a tab", {"in.txt", "out\t.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out\t.txt\" contains illegal characters."),
      call("byte 1", {"in.txt", "out\x01.txt", "a", "b"})
          .file(in)
          .fails("The outfilename \"out\x01.txt\" contains illegal characters."),
      call("byte 31", {"in.txt", "sub/\x1f", "a", "b"})
          .dir("sub")
          .file(in)
          .fails("The outfilename \"\x1f\" contains illegal characters."),
      // The name is tested before the find string.
      call("bad name before the find string", {"in.txt", "out?.txt"})
          .file(in)
          .fails("The outfilename \"out?.txt\" contains illegal characters."),
      // The file names a POSIX system stores are the raw bytes; Windows
      // converts them from its code page.
      call("bytes 128 to 255 pass", {"in.txt", "caf\xe9\x80\xff.txt", "a", "b"})
          .file(in)
          .writes("caf\xe9\x80\xff.txt", "bbc")
          .posix_only(),
      call("byte 127 passes", {"in.txt", "del\x7f.txt", "a", "b"}).file(in).writes("del\x7f.txt", "bbc").posix_only(),
      call("existing directory as outfile", {"in.txt", "data\\", "a", "b"})
          .dir("data")
          .file(in)
          .fails("Can not create the outfile: \"data\\\""),
      call("outfile in an existing directory", {"in.txt", "data\\out.txt", "a", "b"})
          .dir("data")
          .file(in)
          .writes("data/out.txt", "bbc"),
  };
  run_cases(cases);
}

TEST(OutputTarget, ExistingOutfile) {
  const file_spec in = {"in.txt", "abc"};
  const file_spec old = {"out.txt", "old\n"};
  const e2e_case cases[] = {
      call("no -a or -o", {"in.txt", "out.txt", "a", "b"})
          .file(in)
          .file(old)
          .fails("The outfile \"out.txt\" already exists."),
      call("message holds the directory", {"in.txt", "sub\\out.txt", "a", "b"})
          .dir("sub")
          .file(in)
          .file("sub/out.txt", "old")
          .fails("The outfile \"sub\\out.txt\" already exists."),
      call("a file named -s", {"in.txt", "-s", "a", "b"})
          .file(in)
          .file("-s", "old")
          .fails("The outfile \"-s\" already exists."),
      // The outfile is checked before the find string.
      call("exists before no find string", {"in.txt", "out.txt"})
          .file(in)
          .file(old)
          .fails("The outfile \"out.txt\" already exists."),
      call("-o", {"-o", "in.txt", "out.txt", "a", "b"}).file(in).file(old).writes("out.txt", "bbc"),
      call("o", {"o", "in.txt", "out.txt", "a", "b"}).file(in).file(old).writes("out.txt", "bbc"),
      call("-a", {"-a", "in.txt", "out.txt", "a", "b"}).file(in).file(old).writes("out.txt", "old\nbbc"),
      call("a", {"a", "in.txt", "out.txt", "a", "b"}).file(in).file(old).writes("out.txt", "old\nbbc"),
      call("same file with -o", {"-o", "in.txt", "in.txt", "b", "X"}).file(in).writes("in.txt", "aXc"),
      call("same file with -a", {"-a", "in.txt", "in.txt", "b", "X"}).file(in).writes("in.txt", "abcaXc"),
      call("same file without -o", {"in.txt", "in.txt", "b", "X"})
          .file(in)
          .fails("The outfile \"in.txt\" already exists."),
  };
  run_cases(cases);
}

TEST(OutputTarget, DirectoryNameAndExistence) {
  const file_spec in = {"in.txt", "abc"};
  const e2e_case cases[] = {
      // The separator after the bar does not count, so the current
      // directory is tested and out.txt is the name; the system then refuses
      // the path.
      call("separator only after a bar", {"in.txt", "a|b/out.txt", "a", "b"})
          .file(in)
          .fails("Can not create the outfile: \"a|b/out.txt\""),
      call("colon after a directory part", {"in.txt", "sub/a:b", "a", "b"})
          .dir("sub")
          .file(in)
          .fails("The outfilename \"a:b\" contains illegal characters."),
      call("colon inside the directory part", {"in.txt", "d:x/out.txt", "a", "b"})
          .file(in)
          .fails("The output directory \"d:x/\" does not exist."),
      call("missing directory below an existing one", {"in.txt", "sub\\none\\out.txt", "a", "b"})
          .dir("sub")
          .file(in)
          .fails("The output directory \"sub\\none\\\" does not exist."),
      call("existing outfile through a dot path", {"in.txt", "./out.txt", "a", "b"})
          .file(in)
          .file("out.txt", "old")
          .fails("The outfile \"./out.txt\" already exists."),
      // A directory is no existing outfile; creating it fails later, in
      // every mode.
      call("directory without a separator, -o", {"-o", "in.txt", "data", "a", "b"})
          .dir("data")
          .file(in)
          .fails("Can not create the outfile: \"data\""),
      call("directory without a separator", {"in.txt", "data", "a", "b"})
          .dir("data")
          .file(in)
          .fails("Can not create the outfile: \"data\""),
      call("directory without a separator, -a", {"-a", "in.txt", "data", "a", "b"})
          .dir("data")
          .file(in)
          .fails("Can not create the outfile: \"data\""),
      call("the current directory", {"in.txt", ".", "a", "b"}).file(in).fails("Can not create the outfile: \".\""),
      call("directory -s is standard output", {"in.txt", "-s", "a", "b"}).dir("-s").file(in).prints("bbc"),
  };
  run_cases(cases);
}

TEST(OutputTarget, LinksAsOutfiles) {
  if (under_launcher()) GTEST_SKIP() << "POSIX symbolic links";
  temp_dir dir;
  dir.write("in.txt", "abc");
  dir.make_dir("data");
  fs::create_symlink("nowhere.txt", dir.file("dangling"));
  fs::create_symlink("data", dir.file("to-dir"));

  struct link_case {
    std::vector<std::string> args;
    std::string expected;
  };
  // A link whose target is missing is an entry all the same; a link to a
  // directory counts as the directory.
  const link_case cases[] = {
      {{"in.txt", "dangling", "a", "b"}, error_out("The outfile \"dangling\" already exists.")},
      {{"-o", "in.txt", "to-dir", "a", "b"}, error_out("Can not create the outfile: \"to-dir\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 3]);
    const run_result r = run_vop(c.args, dir.path());
    EXPECT_EQ(printable(r.out), printable(c.expected));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(dir.file("nowhere.txt")));
  EXPECT_TRUE(fs::is_empty(dir.file("data")));
}

TEST(Outfile, CreateReplaceOrAppend) {
  const e2e_case cases[] = {
      call("created", {"in.txt", "out.txt", "cat", "dog"})
          .file("in.txt", "a cat, a cat")
          .writes("out.txt", "a dog, a dog"),
      call("-a creates a missing outfile", {"-a", "in.txt", "out.txt", "cat", "dog"})
          .file("in.txt", "a cat")
          .writes("out.txt", "a dog"),
      call("-a follows the old content", {"-a", "in.txt", "out.txt", "cat", "dog"})
          .file("in.txt", "a cat")
          .file("out.txt", "old\r\n")
          .writes("out.txt", "old\r\na dog"),
      call("bare a", {"a", "in.txt", "out.txt", "cat", "dog"})
          .file("in.txt", "a cat")
          .file("out.txt", "old ")
          .writes("out.txt", "old a dog"),
      call("-o replaces the old content", {"-o", "in.txt", "out.txt", "cat", "dog"})
          .file("in.txt", "a cat")
          .file("out.txt", "a much longer old content")
          .writes("out.txt", "a dog"),
      call("all deleted, create mode leaves an empty file", {"in.txt", "out.txt", "ab", ""})
          .file("in.txt", "ababab")
          .writes("out.txt", ""),
      call("all deleted, -o empties the outfile", {"-o", "in.txt", "out.txt", "ab", ""})
          .file("in.txt", "ab")
          .file("out.txt", "old")
          .writes("out.txt", ""),
      call("all deleted, append mode leaves it as it was", {"-a", "in.txt", "out.txt", "ab", ""})
          .file("in.txt", "ab")
          .file("out.txt", "old")
          .writes("out.txt", "old"),
      call("S names a file", {"in.txt", "S", "a", "b"}).file("in.txt", "a").writes("S", "b"),
      call("-o over the infile itself", {"-o", "in.txt", "in.txt", "a", "bb"})
          .file("in.txt", "xax")
          .writes("in.txt", "xbbx"),
      call("-a onto the infile itself", {"-a", "in.txt", "in.txt", "a", "b"})
          .file("in.txt", "xax")
          .writes("in.txt", "xaxxbx"),
      call("in a directory", {"in.txt", "sub/out.txt", "a", "b"})
          .dir("sub")
          .file("in.txt", "a")
          .writes("sub/out.txt", "b"),
  };
  run_cases(cases);
}

// The machine's own full device. As root a fault in the device handling
// could replace the device itself, so root runs the same cases on device
// nodes made in the test's directory instead
// (OutfileReplacement.DevicesAreWrittenInPlace).
TEST(Outfile, WriteFailures) {
  if (running_as_root()) GTEST_SKIP() << "runs on private device nodes as root";
  const e2e_case cases[] = {
      call("full device", {"-o", "-c", "in.txt", "/dev/full", "a", "b"})
          .file("in.txt", "aaa")
          .fails("Can not write the outfile: \"/dev/full\"")
          .posix_only(),
      call("full device, append mode", {"-a", "-p", "in.txt", "/dev/full", "a", "b"})
          .file("in.txt", "aaa")
          .fails("Can not write the outfile: \"/dev/full\"")
          .posix_only(),
  };
  run_cases(cases);
}

// Replacing an existing outfile goes through a file of its own beside it; what
// the user sees must be the old file with new content.
TEST(OutfileReplacement, KeepsTheFileAsTheUserKnowsIt) {
  if (under_launcher()) GTEST_SKIP() << "POSIX links and permission bits";
  temp_dir dir;
  dir.write("in.txt", "one two");
  dir.write("kept.txt", "old");
  fs::permissions(dir.file("kept.txt"), static_cast<fs::perms>(0640));
  dir.write("target.txt", "old");
  fs::create_symlink("target.txt", dir.file("link.txt"));
  dir.write("shared.txt", "old");
  fs::create_hard_link(dir.file("shared.txt"), dir.file("other-name.txt"));

  for (const std::string outfile : {"kept.txt", "link.txt", "shared.txt"}) {
    const run_result r = run_vop({"-o", "-c", "in.txt", outfile, "two", "2"}, dir.path());
    EXPECT_EQ(printable(r.out), printable(lines({"", found(1)}))) << outfile;
    EXPECT_EQ(r.exit_code, 0) << outfile;
    EXPECT_EQ(r.err, "") << outfile;
  }
  EXPECT_EQ(dir.read("kept.txt"), "one 2");
  EXPECT_EQ(permission_bits(dir.file("kept.txt")), 0640u);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(dir.read("target.txt"), "one 2");
  EXPECT_EQ(dir.read("other-name.txt"), "one 2");
  EXPECT_TRUE(fs::equivalent(dir.file("shared.txt"), dir.file("other-name.txt")));
  // No temporary file stays behind.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"in.txt", "kept.txt", "link.txt", "other-name.txt", "shared.txt", "target.txt"}));
}

// The outfile's own path may come up to the system's limit: the temporary
// file is named relative to the outfile's directory, so its longer name never
// has to fit in a path. The directories are made and read relative to one
// another, as no path of theirs from the test's root would fit.
TEST(OutfileReplacement, ADirectoryPathCloseToTheLimit) {
  if (under_launcher()) GTEST_SKIP() << "the POSIX path limit";
  temp_dir dir;
  dir.write("in.txt", "one two");
  const std::string name = "out.txt";
  // A temporary name there (".vop-" and six more) would be too long.
  const std::size_t directory_length = PATH_MAX - 9;
  std::string directory;
  std::vector<std::string> parts;
  std::vector<int> levels = {open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  while (directory.size() < directory_length) {
    const std::string part(std::min<std::size_t>(200, directory_length - directory.size() - 1), 'd');
    parts.push_back(part);
    ASSERT_EQ(mkdirat(levels.back(), part.c_str(), 0755), 0);
    levels.push_back(openat(levels.back(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(levels.back(), 0);
    directory += part + "/";
  }
  const auto read_outfile = [&] {
    std::string bytes(64, '\0');
    const int fd = openat(levels.back(), name.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? read(fd, bytes.data(), bytes.size()) : -1;
    if (fd >= 0) close(fd);
    return n >= 0 ? bytes.substr(0, static_cast<std::size_t>(n)) : std::string("(none)");
  };
  const auto entries = [&] {
    std::vector<std::string> names;
    const int fd = openat(levels.back(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* listing = fdopendir(fd)) {
      while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2) names.push_back(entry->d_name);
      }
      closedir(listing);
    }
    return names;
  };
  const struct {
    std::vector<std::string> args;
    std::string result;
  } cases[] = {
      {{"in.txt", directory + name, "two", "2"}, "one 2"},
      {{"-o", "in.txt", directory + name, "one", "1"}, "1 two"},
      {{"-a", "in.txt", directory + name, "one", "1"}, "1 two1 two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const run_result r = run_vop(c.args, dir.path());
    EXPECT_EQ(printable(r.out), "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_outfile(), c.result);
    EXPECT_EQ(entries(), std::vector<std::string>{name});
  }
  // Taken down from the inside out: no path reaches the innermost levels.
  unlinkat(levels.back(), name.c_str(), 0);
  for (std::size_t level = levels.size() - 1; level > 0; --level) {
    close(levels[level]);
    unlinkat(levels[level - 1], parts[level - 1].c_str(), AT_REMOVEDIR);
  }
  close(levels[0]);
}

// A device is written where it is, never replaced by a regular file. The
// nodes are made here, so the machine's own devices are never the target.
TEST(OutfileReplacement, DevicesAreWrittenInPlace) {
  if (under_launcher()) GTEST_SKIP() << "POSIX device nodes";
  temp_dir dir;
  if (!make_device_node(dir.file("null"), "null") || !make_device_node(dir.file("full"), "full"))
    GTEST_SKIP() << "only root may make device nodes";
  dir.write("in.txt", "abc");
  const struct {
    std::vector<std::string> args;
    std::string expected_out;
    int exit_code;
  } cases[] = {
      {{"-o", "-c", "in.txt", "null", "b", "x"}, lines({"", found(1)}), 0},
      {{"-a", "-c", "in.txt", "null", "b", "x"}, lines({"", found(1)}), 0},
      {{"-o", "-c", "in.txt", "full", "b", "x"}, lines({"", "Can not write the outfile: \"full\""}), 1},
      {{"-a", "-c", "in.txt", "full", "b", "x"}, lines({"", "Can not write the outfile: \"full\""}), 1},
      // Nothing to write: the device is opened and closed, and that is all.
      {{"-o", "-c", "in.txt", "full", "abc", ""}, lines({"", found(1)}), 0},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[0] + " " + c.args[3];
    const run_result r = run_vop(c.args, dir.path());
    EXPECT_EQ(printable(r.out), printable(c.expected_out)) << label;
    EXPECT_EQ(r.exit_code, c.exit_code) << label;
    EXPECT_EQ(r.err, "") << label;
  }
  for (const std::string node : {"null", "full"}) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir.file(node)))) << node << " is no longer a device";
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "in.txt", "null"}));
}

}  // namespace
}  // namespace vop_test
