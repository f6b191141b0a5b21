// Roads through the outfile and read paths that the sweep's one or two
// failures do not take: each case fails the calls it names (by their name
// and number among the calls of that name) and checks the tool's promise and
// the one outcome that road must end in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reliability/fault_table.h"
#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"
#include "tests/support/messages.h"

namespace vop_test {
namespace {

scenario named(const std::string& name) {
  const auto& all = torture_scenarios();
  const auto found = std::find_if(all.begin(), all.end(), [&](const scenario& s) { return s.name == name; });
  if (found == all.end()) throw std::runtime_error("no scenario " + name);
  return *found;
}

scenario without_file(scenario s, const std::string& file) {
  std::erase_if(s.files, [&](const scenario_file& f) { return f.name == file; });
  return s;
}

scenario with_file(scenario s, const std::string& file, const std::string& bytes) {
  for (scenario_file& f : s.files) {
    if (f.name == file) f.bytes = bytes;
  }
  return s;
}

// The same run with the outfile in a subdirectory.
scenario in_subdirectory(scenario s) {
  const std::string outfile = "sub/" + s.outfile_names.at(0);
  for (std::string& arg : s.args) {
    if (arg == s.outfile_names[0]) arg = outfile;
  }
  s.dirs.push_back("sub");
  s.outfile_names = {outfile};
  s.messages = failure_messages("in.txt", outfile);
  return s;
}

scenario with_input(scenario s, const std::string& input) {
  s.input = input;
  s.result = replaced(input, "colour", "color");
  return s;
}

struct seam_case {
  std::string label;
  scenario setting;
  std::string plan;
  std::string message;  // empty: the run completes
};

void run_seam_case(const seam_case& c) {
  SCOPED_TRACE(c.label);
  const fault_table& table = posix_fault_table();
  const observed_run before = state_before(c.setting);
  const observed_run clean = run_scenario(c.setting, "", false);
  const observed_run got = run_scenario(c.setting, c.plan, true);
  EXPECT_EQ(violation(c.setting, table, before, clean, got, {}, {}), "");
  if (c.message.empty()) {
    EXPECT_EQ(got.run.exit_code, 0);
  } else {
    EXPECT_EQ(printable(got.standard_output), printable(error_out(c.message)));
    EXPECT_EQ(got.run.exit_code, 1);
  }
}

const std::string cannot_create = "Can not create the outfile: \"out.txt\"";
const std::string cannot_write = "Can not write the outfile: \"out.txt\"";
const std::string exists = "The outfile \"out.txt\" already exists.";

TEST(SeamCases, NewOutfiles) {
  const scenario s = named("new_outfile");
  // The first open is the infile, the second the directory test, the third
  // the unnamed temporary file and the fourth its named stand-in.
  const std::string no_temporary = "fail=open#3:EMFILE;fail=open#4:EMFILE";
  const seam_case cases[] = {
      {"every temporary name taken: the new outfile is made in place", s,
       "fail=open#3:EOPNOTSUPP;fail=open#4..67:EEXIST", ""},
      {"made in place, then a write fails: it goes again", s, no_temporary + ";fail=write#1:ENOSPC", cannot_write},
      {"made in place, then its close fails", s, no_temporary + ";fail=close#3:EIO", cannot_write},
      {"made in place, but the name was taken meanwhile", s, no_temporary + ";fail=open#5:EEXIST", exists},
      {"under -o, a name taken meanwhile is no file this run made", without_file(named("overwrite"), "out.txt"),
       "fail=open#3:EMFILE;fail=open#4:EMFILE;fail=open#5:EEXIST", cannot_create},
      {"no rename without replacing: a link and an unlink instead", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL",
       ""},
      {"the second name of that link cannot be removed", s,
       "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=unlink#1..2:EIO", cannot_create},
      {"the name is taken at the rename", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EEXIST", exists},
      {"the name is taken at the link", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=linkat#1:EEXIST",
       exists},
      {"a system without the rename that refuses a taken name", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:ENOSYS",
       ""},
      {"a file system without it", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EOPNOTSUPP", ""},
      {"the second name goes at the second try", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=unlink#1:EIO",
       ""},
      {"in a subdirectory", in_subdirectory(s), "", ""},
      {"in a subdirectory, through a named temporary file", in_subdirectory(s), "fail=open#3:EOPNOTSUPP", ""},
      {"a write that must wait, and the wait fails", s, "fail=write#1:EAGAIN;fail=poll#1:ENOMEM", cannot_write},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, ReplacedOutfiles) {
  const seam_case cases[] = {
      {"every temporary name for the complete file taken", named("overwrite"), "fail=linkat#1..64:EEXIST",
       cannot_create},
      {"the rename finds something it cannot replace", named("overwrite"), "fail=rename#1:EEXIST", cannot_create},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, InPlaceWrites) {
  const scenario s = named("hard_linked_grows");
  // The old content is kept in the block of the first malloc; without it,
  // in an unnamed file (open#4) whose copy is pwrite#1.
  const std::string no_memory = "fail=malloc#1:ENOMEM";
  const seam_case cases[] = {
      {"an empty file: nothing to keep, a write fails", with_file(s, "out.txt", ""), "fail=pwrite#1:EIO", cannot_write},
      {"no memory to keep the old content: it is kept in a file", s, no_memory, ""},
      {"kept in a file, a write fails: it comes back from there", s, no_memory + ";fail=pwrite#2:EIO", cannot_write},
      {"no memory and no file to keep it in", s, no_memory + ";fail=open#4:EMFILE", cannot_write},
      {"no allocation ahead, and the zeros that secure the room do not fit", s,
       "fail=fallocate#1:EOPNOTSUPP;fail=pwrite#1:ENOSPC", cannot_write},
      {"no read access: the old content could not be kept", s, "fail=open#3:EACCES", cannot_write},
      {"the file ends early while its old content is kept", s, "fail=pread#1:NOTHING", cannot_write},
      {"a system without allocation ahead", s, "fail=fallocate#1:ENOSYS", ""},
      {"a write that moves nothing", s, "fail=pwrite#1:NOTHING", cannot_write},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, Appends) {
  const seam_case cases[] = {
      // The append's first open meets no file and its create a file, each
      // time another process seems to make and remove it.
      {"a file that keeps appearing and vanishing", named("append_new"),
       "fail=open#4:EEXIST;fail=open#6:EEXIST;fail=open#8:EEXIST;fail=open#10:EEXIST", cannot_create},
      // The first fstat is the infile's open, the second its mapping's.
      {"neither size query works", named("append_existing"), "fail=fstat#3:EIO;fail=lseek#1:EINVAL", cannot_write},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// Where the system refuses every attempt to undo, nothing more can be done
// for the outfile; the run still ends with its message.
TEST(SeamCases, UndoRefusedEveryTime) {
  const struct {
    const char* label;
    const char* scenario;
    const char* plan;
  } cases[] = {
      {"a named temporary file that cannot be removed", "new_outfile",
       "fail=open#3:EOPNOTSUPP;fail=write#1:ENOSPC;fail=unlink#1..3:EIO"},
      {"an append that cannot be cut back", "append_existing", "fail=write#1:ENOSPC;fail=ftruncate#1..3:EIO"},
      {"old content that cannot be written back", "hard_linked_grows",
       "fail=pwrite#1:ENOSPC;fail=pwrite#2..4:EIO;fail=ftruncate#1..3:EIO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const observed_run got = run_scenario(named(c.scenario), c.plan, false);
    EXPECT_EQ(printable(got.standard_output), printable(error_out(cannot_write)));
    EXPECT_EQ(got.run.exit_code, 1);
    EXPECT_EQ(got.run.err, "");
  }
}

// An infile is mapped where the output can be taken back (a new outfile
// here) and read where it cannot (standard output a pipe).
TEST(SeamCases, Infiles) {
  const scenario mapped = named("new_outfile");
  const scenario read = named("standard_output_pipe");
  const std::string cannot_read = "Can not read the infile: \"in.txt\"";
  const seam_case cases[] = {
      {"the file ends before its size", read, "fail=read#1:NOTHING", cannot_read},
      {"a read that must wait, and the wait fails", read, "fail=read#1:EAGAIN;fail=poll#1:ENOMEM", cannot_read},
      {"the mapping is refused: the file is read instead", mapped, "fail=mmap#1:ENOMEM", ""},
      {"mapped, then it is not known whether the file is still whole", mapped, "fail=fstat#3:EIO", cannot_read},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, StandardInput) {
  std::string input;
  while (input.size() < 300 * 1024) input += "colour and more\n";
  const seam_case cases[] = {
      {"the buffer cannot grow", with_input(named("standard_input"), input), "fail=realloc#1:ENOMEM",
       "Can not allocate the memory."},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

}  // namespace
}  // namespace vop_test
