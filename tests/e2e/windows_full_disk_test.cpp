// The program on a real file system with no room left (a small tmpfs, which
// the Windows build sees through Wine's Z: drive): every outfile comes out
// exactly as it was, with the tool's own message, and no file is left
// behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/posix_tools.h"

namespace vop_test {
namespace {

// The input is 280001 bytes and its output 240001: the output cannot fit in
// what the input and the filler leave of the 512 KiB.
const std::string colour_input = [] {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "colour ";
  return text + "\n";
}();
const std::string old_content = "precious old content\n";

struct full_disk_case {
  std::string label;
  std::string mount_options = "size=512k";
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  std::string twin_of = "";  // made a second name of this file
  std::string message;
};

// The case works in a directory of its own inside the tmpfs, so the root's
// own entry counts against a limit on files too.
const std::string work = "fs/c";

std::map<std::string, std::string> directory_content(const temp_dir& dir) {
  std::map<std::string, std::string> content;
  for (const auto& name : dir.entries(work)) content[name] = dir.read(work + "/" + name);
  return content;
}

void run_full_disk_case(const full_disk_case& c) {
  SCOPED_TRACE(c.label);
  temp_dir dir;
  const std::string mount_point = dir.file("fs");
  small_file_system file_system(mount_point, c.mount_options);
  if (!file_system.mounted()) GTEST_SKIP() << "no small file system to fill: " << file_system.why_not();
  dir.make_dir(work);
  for (const auto& [name, bytes] : c.files) dir.write(work + "/" + name, bytes);
  if (!c.twin_of.empty()) {
    ASSERT_EQ(link(dir.file(work + "/" + c.twin_of).c_str(), dir.file(work + "/twin.txt").c_str()), 0);
  }
  const std::map<std::string, std::string> before = directory_content(dir);

  run_request request;
  request.args = c.args;
  request.cwd = dir.file(work);
  const run_result r = run_program(request);
  EXPECT_EQ(printable(r.out), printable(error_out(c.message)));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> after = directory_content(dir);
  EXPECT_EQ(after.size(), before.size()) << "a file appeared or vanished";
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " vanished";
    } else {
      EXPECT_EQ(found->second.size(), bytes.size()) << name;
      EXPECT_TRUE(found->second == bytes) << name << " changed";
    }
  }
}

TEST(FullDisk, NothingIsLost) {
  const std::map<std::string, std::string> full = {
      {"in.txt", colour_input}, {"out.txt", old_content}, {"filler", std::string(200 * 1024, '\0')}};
  const std::string cannot_write = "Can not write the outfile: \"out.txt\"";
  const full_disk_case cases[] = {
      {.label = "a hard-linked outfile written in place",
       .args = {"-o", "in.txt", "out.txt", "colour", "color"},
       .files = full,
       .twin_of = "out.txt",
       .message = cannot_write},
      {.label = "an outfile replaced through a temporary file",
       .args = {"-o", "in.txt", "out.txt", "colour", "color"},
       .files = full,
       .message = cannot_write},
      {.label = "an append",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files = full,
       .message = cannot_write},
      {.label = "an append to a hard-linked outfile",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files = full,
       .twin_of = "out.txt",
       .message = cannot_write},
      {.label = "a new outfile",
       .args = {"in.txt", "new.txt", "colour", "color"},
       .files = full,
       .message = "Can not write the outfile: \"new.txt\""},
      {.label = "an append that makes the outfile",
       .args = {"-a", "in.txt", "new.txt", "colour", "color"},
       .files = full,
       .message = "Can not write the outfile: \"new.txt\""},
      // The root, the case directory and the infile take all three.
      {.label = "no file can be made",
       .mount_options = "size=4m,nr_inodes=3",
       .args = {"in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", "colour\n"}},
       .message = "Can not create the outfile: \"out.txt\""},
      {.label = "no file can be made for an append",
       .mount_options = "size=4m,nr_inodes=3",
       .args = {"-a", "in.txt", "out.txt", "colour", "color"},
       .files = {{"in.txt", "colour\n"}},
       .message = "Can not create the outfile: \"out.txt\""},
  };
  for (const auto& c : cases) run_full_disk_case(c);
}

}  // namespace
}  // namespace vop_test
