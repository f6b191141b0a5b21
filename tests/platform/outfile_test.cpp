// Writing outfiles: the replacing create and the append, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/outfiles.h"
#include "tests/platform/whole_outfile.h"
#include "tests/support/bytes.h"
#include "tests/support/posix_tools.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vop {
namespace {

using vop_test::permission_bits;
using vop_test::temp_dir;

write_outcome replace_with(const std::string& name, const std::string& text) {
  return vop_test::write_whole_outfile(name, outfile_mode::overwrite, text);
}

write_outcome append_with(const std::string& name, const std::string& text) {
  return vop_test::write_whole_outfile(name, outfile_mode::append, text);
}

// Sets a umask for the duration of a test.
class umask_scope {
 public:
  explicit umask_scope(unsigned mask) : before_(vop_test::set_umask(mask)) {}
  ~umask_scope() { vop_test::set_umask(before_); }

 private:
  unsigned before_;
};

TEST(ReplaceFile, NewFileBitsFollowTheUmask) {
  for (unsigned mask : {022u, 027u, 077u, 0u}) {
    umask_scope scope(mask);
    temp_dir dir;
    EXPECT_EQ(replace_with(dir.file("out.txt"), "new"), write_outcome::written);
    EXPECT_EQ(dir.read("out.txt"), "new");
    EXPECT_EQ(permission_bits(dir.file("out.txt")), 0666u & ~mask) << std::oct << mask;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
  }
}

TEST(ReplaceFile, ExistingFileIsReplacedWholeAndKeepsItsBits) {
  umask_scope scope(022);
  for (unsigned bits : {0640u, 0604u, 0600u, 0777u}) {
    temp_dir dir;
    dir.write("out.txt", "a much longer former content");
    fs::permissions(dir.file("out.txt"), static_cast<fs::perms>(bits));
    EXPECT_EQ(replace_with(dir.file("out.txt"), "short"), write_outcome::written);
    EXPECT_EQ(dir.read("out.txt"), "short");
    EXPECT_EQ(permission_bits(dir.file("out.txt")), bits) << std::oct << bits;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
  }
}

TEST(ReplaceFile, ExistingFileKeepsItsOwner) {
  if (!vop_test::running_as_root()) GTEST_SKIP() << "only root may hand a file to another owner";
  temp_dir dir;
  dir.write("out.txt", "old");
  const vop_test::file_owner account = vop_test::unprivileged_account();
  vop_test::change_owner(dir.file("out.txt"), account.uid, account.gid);
  EXPECT_EQ(replace_with(dir.file("out.txt"), "new"), write_outcome::written);
  const auto owner = vop_test::owner_of(dir.file("out.txt"));
  EXPECT_EQ(owner.uid, account.uid);
  EXPECT_EQ(owner.gid, account.gid);
}

TEST(ReplaceFile, BackslashesSeparateDirectories) {
  temp_dir dir;
  dir.make_dir("sub");
  EXPECT_EQ(replace_with(dir.path() + "\\sub\\out.txt", "new"), write_outcome::written);
  EXPECT_EQ(dir.read("sub/out.txt"), "new");
}

TEST(ReplaceFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
  temp_dir dir;
  dir.make_dir("real");
  dir.write("real/target.txt", "old");
  fs::permissions(dir.file("real/target.txt"), static_cast<fs::perms>(0640));
  // A relative link, resolved against the link's own directory, and an
  // absolute one.
  fs::create_symlink("real/target.txt", dir.file("relative"));
  fs::create_symlink(dir.file("real/target.txt"), dir.file("absolute"));
  for (const std::string link : {"relative", "absolute"}) {
    const std::string text = "through " + link;
    EXPECT_EQ(replace_with(dir.file(link), text), write_outcome::written);
    EXPECT_TRUE(fs::is_symlink(dir.file(link)));
    EXPECT_EQ(dir.read("real/target.txt"), text);
    EXPECT_EQ(permission_bits(dir.file("real/target.txt")), 0640u);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"absolute", "real", "relative"}));
  EXPECT_EQ(dir.entries("real"), std::vector<std::string>{"target.txt"});
}

TEST(ReplaceFile, DanglingLinkCreatesItsTarget) {
  temp_dir dir;
  fs::create_symlink("first", dir.file("out.txt"));
  fs::create_symlink("second", dir.file("first"));
  EXPECT_EQ(replace_with(dir.file("out.txt"), "new"), write_outcome::written);
  EXPECT_TRUE(fs::is_symlink(dir.file("out.txt")));
  EXPECT_TRUE(fs::is_symlink(dir.file("first")));
  EXPECT_EQ(dir.read("second"), "new");
}

TEST(ReplaceFile, HardLinkedFileIsWrittenInPlace) {
  temp_dir dir;
  dir.write("out.txt", "old content");
  fs::create_hard_link(dir.file("out.txt"), dir.file("other-name"));
  EXPECT_EQ(replace_with(dir.file("out.txt"), "new"), write_outcome::written);
  EXPECT_EQ(dir.read("out.txt"), "new");
  EXPECT_EQ(dir.read("other-name"), "new");
  EXPECT_TRUE(fs::equivalent(dir.file("out.txt"), dir.file("other-name")));
}

TEST(ReplaceFile, ZeroBytesLeaveAnEmptyFile) {
  temp_dir dir;
  dir.write("old.txt", "old");
  EXPECT_EQ(replace_with(dir.file("old.txt"), ""), write_outcome::written);
  EXPECT_EQ(replace_with(dir.file("new.txt"), ""), write_outcome::written);
  EXPECT_EQ(dir.read("old.txt"), "");
  EXPECT_EQ(dir.read("new.txt"), "");
}

TEST(ReplaceFile, WhatCannotBeCreated) {
  temp_dir dir;
  dir.make_dir("sub");
  fs::create_symlink("sub", dir.file("to-dir"));
  fs::create_symlink("loop", dir.file("loop"));
  dir.write("file.txt", "x");
  for (const std::string& name :
       {dir.file("sub"), dir.file("sub") + "/", dir.file("to-dir"), dir.file("loop"), dir.file("missing/out.txt"),
        dir.file("file.txt/out.txt"), std::string(), std::string("a\0b", 3)}) {
    EXPECT_EQ(replace_with(name, "new"), write_outcome::cannot_create) << name;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"file.txt", "loop", "sub", "to-dir"}));
  EXPECT_TRUE(dir.entries("sub").empty());
}

// Device nodes of the test's own, so that a fault here can never replace the
// system's devices with plain files.
bool make_devices(const temp_dir& dir) {
  return vop_test::make_device_node(dir.file("null"), "null") && vop_test::make_device_node(dir.file("full"), "full");
}

TEST(ReplaceFile, DeviceIsWrittenInPlace) {
  temp_dir dir;
  if (!make_devices(dir)) GTEST_SKIP() << "only root may make device nodes";
  EXPECT_EQ(replace_with(dir.file("null"), "gone"), write_outcome::written);
  EXPECT_EQ(replace_with(dir.file("full"), "no room"), write_outcome::cannot_write);
  EXPECT_TRUE(fs::is_character_file(dir.file("null")));
  EXPECT_TRUE(fs::is_character_file(dir.file("full")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "null"}));
}

TEST(AppendFile, AddsToTheEndOrCreates) {
  umask_scope scope(027);
  temp_dir dir;
  dir.write("old.txt", "first,");
  EXPECT_EQ(append_with(dir.file("old.txt"), "second"), write_outcome::written);
  EXPECT_EQ(dir.read("old.txt"), "first,second");
  EXPECT_EQ(append_with(dir.path() + "\\new.txt", "only"), write_outcome::written);
  EXPECT_EQ(dir.read("new.txt"), "only");
  EXPECT_EQ(permission_bits(dir.file("new.txt")), 0640u);
}

TEST(AppendFile, ZeroBytesLeaveTheFileOrCreateAnEmptyOne) {
  temp_dir dir;
  dir.write("old.txt", "kept");
  EXPECT_EQ(append_with(dir.file("old.txt"), ""), write_outcome::written);
  EXPECT_EQ(append_with(dir.file("new.txt"), ""), write_outcome::written);
  EXPECT_EQ(dir.read("old.txt"), "kept");
  EXPECT_EQ(dir.read("new.txt"), "");
}

TEST(AppendFile, ThroughALink) {
  temp_dir dir;
  dir.write("target", "a");
  fs::create_symlink("target", dir.file("link"));
  fs::create_symlink("created", dir.file("dangling"));
  EXPECT_EQ(append_with(dir.file("link"), "b"), write_outcome::written);
  EXPECT_EQ(append_with(dir.file("dangling"), "c"), write_outcome::written);
  EXPECT_EQ(dir.read("target"), "ab");
  EXPECT_EQ(dir.read("created"), "c");
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
}

TEST(AppendFile, Failures) {
  temp_dir dir;
  dir.make_dir("sub");
  EXPECT_EQ(append_with(dir.file("sub"), "x"), write_outcome::cannot_create);
  EXPECT_EQ(append_with(dir.file("missing/out.txt"), "x"), write_outcome::cannot_create);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
}

TEST(AppendFile, FullDeviceCannotBeWritten) {
  temp_dir dir;
  if (!make_devices(dir)) GTEST_SKIP() << "only root may make device nodes";
  EXPECT_EQ(append_with(dir.file("full"), "x"), write_outcome::cannot_write);
  EXPECT_TRUE(fs::is_character_file(dir.file("full")));
}

// The outfile as each road finds it: new (written through a temporary
// file), replaced, written in place (a second name), appended to.
struct outfile_road {
  const char* label;
  outfile_mode mode;
  bool exists;
  bool twin;
};

constexpr outfile_road roads[] = {
    {"new", outfile_mode::create, false, false},          {"replaced", outfile_mode::overwrite, true, false},
    {"in place", outfile_mode::overwrite, true, true},    {"appended", outfile_mode::append, true, false},
    {"appended new", outfile_mode::append, false, false},
};

void set_up_road(const temp_dir& dir, const outfile_road& road) {
  if (!road.exists) return;
  dir.write("out.txt", "old content");
  if (road.twin) fs::create_hard_link(dir.file("out.txt"), dir.file("twin.txt"));
}

void expect_as_before(const temp_dir& dir, const outfile_road& road) {
  if (!road.exists) {
    EXPECT_EQ(dir.entries(), std::vector<std::string>{}) << road.label;
    return;
  }
  EXPECT_EQ(dir.read("out.txt"), "old content") << road.label;
  EXPECT_EQ(dir.entries().size(), road.twin ? 2u : 1u) << road.label;
}

const std::uint8_t* bytes_of(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// The caller announces the output's length; fewer or more bytes than that
// are a failed write, and the outfile is back as it was.
// What the description foretells of an outfile, and the open that follows
// it: a hidden outfile is hidden once open, and one that needs its length
// first asks for it.
TEST(OutfileDescription, ForetellsTheWayTheOutfileIsWritten) {
  struct row {
    const char* label;
    const char* name;
    outfile_mode mode;
    bool hidden, length_first, taken_back;
  };
  const row rows[] = {
      {"a new file", "missing.txt", outfile_mode::create, true, false, true},
      {"a plain file replaced", "plain.txt", outfile_mode::overwrite, true, false, true},
      {"a plain file appended to", "plain.txt", outfile_mode::append, false, false, true},
      {"a file with a second name", "twin.txt", outfile_mode::overwrite, false, true, true},
      {"a link to a plain file", "link.txt", outfile_mode::overwrite, false, false, true},
      {"a link to nothing yet", "dangling.txt", outfile_mode::create, false, false, true},
      {"a named pipe", "pipe", outfile_mode::overwrite, false, false, false},
  };
  for (const row& r : rows) {
    temp_dir dir;
    dir.write("plain.txt", "old");
    dir.write("twin.txt", "old");
    fs::create_hard_link(dir.file("twin.txt"), dir.file("twin-too.txt"));
    fs::create_symlink("plain.txt", dir.file("link.txt"));
    fs::create_symlink("nowhere.txt", dir.file("dangling.txt"));
    vop_test::make_fifo(dir.file("pipe"));
    const outfile_description outfile = describe_outfile(dir.file(r.name), r.mode);
    EXPECT_TRUE(outfile.resolved) << r.label;
    EXPECT_EQ(outfile.would_be_hidden, r.hidden) << r.label;
    EXPECT_EQ(outfile.length_needed_first, r.length_first) << r.label;
    EXPECT_EQ(outfile.can_be_taken_back, r.taken_back) << r.label;
    if (std::string(r.name) == "pipe") continue;  // nobody reads it
    if (r.length_first) {
      EXPECT_EQ(open_outfile(outfile, length_unknown), write_outcome::length_needed) << r.label;
      continue;
    }
    ASSERT_EQ(open_outfile(outfile, 3), write_outcome::written) << r.label;
    if (r.hidden) {
      EXPECT_TRUE(outfile_hidden()) << r.label;
    }
    abandon_outfile();
  }
}

TEST(Outfile, AnOutputOtherThanAnnouncedIsAFailedWrite) {
  for (const outfile_road& road : roads) {
    temp_dir fewer;
    set_up_road(fewer, road);
    ASSERT_EQ(open_outfile(fewer.file("out.txt"), road.mode, 10), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of("abcd"), 4), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of(""), 0), write_outcome::written) << road.label;
    EXPECT_EQ(close_outfile(), write_outcome::cannot_write) << road.label;
    expect_as_before(fewer, road);

    temp_dir more;
    set_up_road(more, road);
    ASSERT_EQ(open_outfile(more.file("out.txt"), road.mode, 2), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of("abcd"), 4), write_outcome::cannot_write) << road.label;
    // Nothing is open any more.
    EXPECT_EQ(write_outfile(bytes_of("ab"), 2), write_outcome::cannot_write) << road.label;
    EXPECT_EQ(close_outfile(), write_outcome::cannot_write) << road.label;
    expect_as_before(more, road);

    temp_dir negative;
    set_up_road(negative, road);
    EXPECT_EQ(open_outfile(negative.file("out.txt"), road.mode, -2), write_outcome::cannot_write) << road.label;
    ASSERT_EQ(open_outfile(negative.file("out.txt"), road.mode, 2), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of("ab"), -2), write_outcome::cannot_write) << road.label;
    expect_as_before(negative, road);
  }
}

// An output whose length is not known beforehand: what arrives is the whole
// output, except where the outfile is written in place, which needs the
// length first and is left as it was.
TEST(Outfile, AnOutputOfUnknownLength) {
  for (const outfile_road& road : roads) {
    temp_dir dir;
    set_up_road(dir, road);
    const write_outcome opened = open_outfile(dir.file("out.txt"), road.mode, length_unknown);
    if (road.twin) {
      EXPECT_EQ(opened, write_outcome::length_needed) << road.label;
      expect_as_before(dir, road);
      ASSERT_EQ(open_outfile(dir.file("out.txt"), road.mode, 6), write_outcome::written) << road.label;
    } else {
      ASSERT_EQ(opened, write_outcome::written) << road.label;
    }
    EXPECT_EQ(write_outfile(bytes_of("abcd"), 4), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of("ef"), 2), write_outcome::written) << road.label;
    EXPECT_EQ(close_outfile(), write_outcome::written) << road.label;
    const bool appended = road.mode == outfile_mode::append && road.exists;
    EXPECT_EQ(dir.read("out.txt"), appended ? "old contentabcdef" : "abcdef") << road.label;
    if (road.twin) {
      EXPECT_EQ(dir.read("twin.txt"), "abcdef") << road.label;
    }
  }

  // A failed write still puts the outfile back.
  temp_dir dir;
  set_up_road(dir, roads[1]);
  ASSERT_EQ(open_outfile(dir.file("out.txt"), outfile_mode::overwrite, length_unknown), write_outcome::written);
  EXPECT_EQ(write_outfile(bytes_of("ab"), -2), write_outcome::cannot_write);
  expect_as_before(dir, roads[1]);
}

// An outfile left unfinished by its caller is put back before the next one
// is opened.
TEST(Outfile, OpeningAnotherPutsTheUnfinishedOneBack) {
  for (const outfile_road& road : roads) {
    temp_dir dir;
    set_up_road(dir, road);
    ASSERT_EQ(open_outfile(dir.file("out.txt"), road.mode, 4), write_outcome::written) << road.label;
    EXPECT_EQ(write_outfile(bytes_of("ab"), 2), write_outcome::written) << road.label;
    temp_dir other;
    EXPECT_EQ(vop_test::write_whole_outfile(other.file("next.txt"), outfile_mode::create, "next"),
              write_outcome::written)
        << road.label;
    expect_as_before(dir, road);
    EXPECT_EQ(other.read("next.txt"), "next");
  }
}

}  // namespace
}  // namespace vop
