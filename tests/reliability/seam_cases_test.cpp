// Roads through the outfile and read paths that the sweep's one or two
// failures do not take: each case fails the calls it names (by their name
// and number among the calls of that name) and checks the tool's promise and
// the one outcome that road must end in.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "tests/reliability/fault_table.h"
#include "tests/reliability/scenarios.h"
#include "tests/reliability/sweep.h"
#include "tests/support/messages.h"
#include "tests/support/run_process.h"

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

// An infile of several output pieces with a zero byte near its end, which
// the run refuses.
scenario with_late_zero_byte(scenario s) {
  std::string bytes;
  while (bytes.size() < (std::size_t{3} << 20)) bytes += "the colour of a line\n";
  bytes[bytes.size() - 100] = '\0';
  s = with_file(s, "in.txt", bytes);
  s.messages = {"Binary input data. Use the \"-b\" option."};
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
  const fault_table& table = *chosen_fault_table();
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

// The cases name the calls of one backend, and on POSIX, of one of its
// routes: the Linux calls, or plain POSIX alone.
#define ONLY_FOR_THE_TABLE(table) \
  if (chosen_fault_table() != &(table)) GTEST_SKIP() << "the calls of the other backend"
#define ONLY_ON_THE_LINUX_ROUTE()          \
  ONLY_FOR_THE_TABLE(posix_fault_table()); \
  if (on_portable_posix_route()) GTEST_SKIP() << "the Linux calls, which this build does without"
#define ONLY_ON_THE_PORTABLE_ROUTE()       \
  ONLY_FOR_THE_TABLE(posix_fault_table()); \
  if (!on_portable_posix_route()) GTEST_SKIP() << "the plain POSIX calls, which this build does without"

const std::string cannot_create = "Can not create the outfile: \"out.txt\"";
const std::string cannot_write = "Can not write the outfile: \"out.txt\"";
const std::string exists = "The outfile \"out.txt\" already exists.";

TEST(SeamCases, NewOutfiles) {
  ONLY_ON_THE_LINUX_ROUTE();
  const scenario s = named("new_outfile");
  // The first open is the infile, the second the directory test, the third
  // the unnamed temporary file. Its named stand-in is made relative to the
  // outfile's directory: the first openat opens that, the second makes it.
  const std::string no_temporary = "fail=open#3:EMFILE;fail=openat#2:EMFILE";
  const seam_case cases[] = {
      {"every temporary name taken: the new outfile is made in place", s,
       "fail=open#3:EOPNOTSUPP;fail=openat#2..65:EEXIST", ""},
      {"the outfile's directory cannot be opened: the new outfile is made in place", s,
       "fail=open#3:EOPNOTSUPP;fail=openat#1:EACCES", ""},
      {"made in place, then a write fails: it goes again", s, no_temporary + ";fail=write#1:ENOSPC", cannot_write},
      {"made in place, then its close fails", s, no_temporary + ";fail=close#3:EIO", cannot_write},
      {"made in place, but the name was taken meanwhile", s, no_temporary + ";fail=open#4:EEXIST", exists},
      {"under -o, a name taken meanwhile is no file this run made", without_file(named("overwrite"), "out.txt"),
       no_temporary + ";fail=open#4:EEXIST", cannot_create},
      {"no rename without replacing: a link and an unlink instead", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL",
       ""},
      {"the second name of that link cannot be removed", s,
       "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=unlinkat#1..2:EIO", cannot_create},
      {"the name is taken at the rename", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EEXIST", exists},
      {"the name is taken at the link", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=linkat#1:EEXIST",
       exists},
      {"a system without the rename that refuses a taken name", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:ENOSYS",
       ""},
      {"a file system without it", s, "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EOPNOTSUPP", ""},
      {"the second name goes at the second try", s,
       "fail=open#3:EOPNOTSUPP;fail=renameat2#1:EINVAL;fail=unlinkat#1:EIO", ""},
      {"in a subdirectory", in_subdirectory(s), "", ""},
      {"in a subdirectory, through a named temporary file", in_subdirectory(s), "fail=open#3:EOPNOTSUPP", ""},
      {"a write that must wait, and the wait fails", s, "fail=write#1:EAGAIN;fail=poll#1:ENOMEM", cannot_write},
      // The zero byte is met once pieces of the output are in the temporary
      // file, which goes; under its own name too.
      {"a zero byte met late", with_late_zero_byte(s), "", "Binary input data. Use the \"-b\" option."},
      {"a zero byte met late, in a named temporary file", with_late_zero_byte(s), "fail=open#3:EOPNOTSUPP",
       "Binary input data. Use the \"-b\" option."},
      {"a zero byte met late, in an outfile made in place", with_late_zero_byte(s), no_temporary,
       "Binary input data. Use the \"-b\" option."},
      // Binary data is refused before a write that failed on the way.
      {"a zero byte met after a failed write", with_late_zero_byte(s), "fail=write#1:EIO",
       "Binary input data. Use the \"-b\" option."},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, ReplacedOutfiles) {
  ONLY_ON_THE_LINUX_ROUTE();
  const seam_case cases[] = {
      {"every temporary name for the complete file taken", named("overwrite"), "fail=linkat#1..64:EEXIST",
       cannot_create},
      {"the rename finds something it cannot replace", named("overwrite"), "fail=renameat#1:EEXIST", cannot_create},
      // A rename refused for lack of room is a failed create like any other.
      {"no room for the rename", named("overwrite"), "fail=renameat#1:ENOSPC", cannot_create},
      {"no quota for the rename", named("overwrite"), "fail=renameat#1:EDQUOT", cannot_create},
      {"no room for the rename of a named temporary file", named("overwrite"),
       "fail=open#3:EOPNOTSUPP;fail=renameat#1:ENOSPC", cannot_create},
      {"every name taken for the named temporary file: written in place", named("overwrite"),
       "fail=open#3:EOPNOTSUPP;fail=openat#2..65:EEXIST", ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// Without unnamed files and a rename that refuses a taken name, every
// temporary file is a named one from its open on, and a new outfile takes
// its name by a link and an unlink.
TEST(SeamCases, NewOutfilesOnThePortableRoute) {
  ONLY_ON_THE_PORTABLE_ROUTE();
  const scenario s = named("new_outfile");
  // The first open is the infile, the second the directory test; the first
  // openat opens the outfile's directory, the second makes the named
  // temporary file in it; without that, the third open makes the outfile.
  const std::string no_temporary = "fail=openat#2:EMFILE";
  const seam_case cases[] = {
      {"every temporary name taken: the new outfile is made in place", s, "fail=openat#2..65:EEXIST", ""},
      {"the outfile's directory cannot be opened: the new outfile is made in place", s, "fail=openat#1:EACCES", ""},
      {"made in place, then a write fails: it goes again", s, no_temporary + ";fail=write#1:ENOSPC", cannot_write},
      {"made in place, then its close fails", s, no_temporary + ";fail=close#3:EIO", cannot_write},
      {"made in place, but the name was taken meanwhile", s, no_temporary + ";fail=open#3:EEXIST", exists},
      {"under -o, a name taken meanwhile is no file this run made", without_file(named("overwrite"), "out.txt"),
       no_temporary + ";fail=open#3:EEXIST", cannot_create},
      {"the second name of the link cannot be removed", s, "fail=unlinkat#1..2:EIO", cannot_create},
      {"the second name goes at the second try", s, "fail=unlinkat#1:EIO", ""},
      {"the name is taken at the link", s, "fail=linkat#1:EEXIST", exists},
      {"the link is refused", s, "fail=linkat#1:EPERM", cannot_create},
      {"the complete file's close fails", s, "fail=close#3:EIO", cannot_write},
      {"in a subdirectory", in_subdirectory(s), "", ""},
      {"a zero byte met late", with_late_zero_byte(s), "", "Binary input data. Use the \"-b\" option."},
      {"a zero byte met late, in an outfile made in place", with_late_zero_byte(s), no_temporary,
       "Binary input data. Use the \"-b\" option."},
      // Binary data is refused before a write that failed on the way.
      {"a zero byte met after a failed write", with_late_zero_byte(s), "fail=write#1:EIO",
       "Binary input data. Use the \"-b\" option."},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, ReplacedOutfilesOnThePortableRoute) {
  ONLY_ON_THE_PORTABLE_ROUTE();
  // The third open is the outfile; the second openat makes the named
  // temporary file.
  const seam_case cases[] = {
      {"every temporary name taken: the outfile is written where it stands", named("overwrite"),
       "fail=openat#2..65:EEXIST", ""},
      {"the rename finds something it cannot replace", named("overwrite"), "fail=renameat#1:EEXIST", cannot_create},
      {"the rename fails", named("overwrite"), "fail=renameat#1:EIO", cannot_create},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(SeamCases, InPlaceWrites) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
  const scenario s = named("hard_linked_grows");
  // The old content is kept in the block of the first malloc; without it,
  // in a file without a name (open#4, or on the portable route openat#2 in
  // the directory that openat#1 opens) whose copy is pwrite#1.
  const std::string no_memory = "fail=malloc#1:ENOMEM";
  const std::string no_kept_file = on_portable_posix_route() ? "fail=openat#2:EMFILE" : "fail=open#4:EMFILE";
  // The call that allocates ahead.
  const std::string allocate = on_portable_posix_route() ? "posix_fallocate" : "fallocate";
  const seam_case cases[] = {
      {"an empty file: nothing to keep, a write fails", with_file(s, "out.txt", ""), "fail=pwrite#1:EIO", cannot_write},
      {"no memory to keep the old content: it is kept in a file", s, no_memory, ""},
      {"kept in a file, a write fails: it comes back from there", s, no_memory + ";fail=pwrite#2:EIO", cannot_write},
      {"no memory and no file to keep it in", s, no_memory + ";" + no_kept_file, cannot_write},
      {"no allocation ahead, and the zeros that secure the room do not fit", s,
       "fail=" + allocate + "#1:EOPNOTSUPP;fail=pwrite#1:ENOSPC", cannot_write},
      {"no read access: the old content could not be kept", s, "fail=open#3:EACCES", cannot_write},
      {"the file ends early while its old content is kept", s, "fail=pread#1:NOTHING", cannot_write},
      {"a system without allocation ahead", s, "fail=" + allocate + "#1:ENOSYS", ""},
      {"a write that moves nothing", s, "fail=pwrite#1:NOTHING", cannot_write},
  };
  for (const seam_case& c : cases) run_seam_case(c);
  // There the file for the old content is a named one that loses its name
  // at once; when that fails, the name goes all the same and nothing is
  // risked.
  if (on_portable_posix_route()) {
    run_seam_case({"the name of the file for the old content stays at first", s, no_memory + ";fail=unlinkat#1:EIO",
                   cannot_write});
  }
}

TEST(SeamCases, Appends) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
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
struct refused_undo {
  const char* label;
  const char* scenario;
  const char* plan;
};

void expect_the_message_all_the_same(std::span<const refused_undo> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const observed_run got = run_scenario(named(c.scenario), c.plan, false);
    EXPECT_EQ(printable(got.standard_output), printable(error_out(cannot_write)));
    EXPECT_EQ(got.run.exit_code, 1);
    EXPECT_EQ(got.run.err, "");
  }
}

TEST(SeamCases, UndoRefusedEveryTime) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
  const refused_undo cases[] = {
      {"a named temporary file that cannot be removed", "new_outfile",
       "fail=open#3:EOPNOTSUPP;fail=write#1:ENOSPC;fail=unlinkat#1..3:EIO"},
      {"an append that cannot be cut back", "append_existing", "fail=write#1:ENOSPC;fail=ftruncate#1..3:EIO"},
      {"old content that cannot be written back", "hard_linked_grows",
       "fail=pwrite#1:ENOSPC;fail=pwrite#2..4:EIO;fail=ftruncate#1..3:EIO"},
  };
  expect_the_message_all_the_same(cases);
}

// An infile is mapped where the output can be taken back (a new outfile
// here) and read where it cannot (standard output a pipe).
TEST(SeamCases, Infiles) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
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

// Piped standard input is held in one reserved block, filled in place; where
// the reservation is refused, it grows as before. The first mmap is the
// reservation, the first mprotect makes its head usable and the second its
// first stretch; fcntl #4 and #5 ask the pipe's size and enlarge it (the
// three before are start-up's).
TEST(SeamCases, StandardInput) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
  std::string input;
  while (input.size() < 300 * 1024) input += "colour and more\n";
  // -p needs every position before the first byte, so the input is held whole.
  scenario piped = with_input(named("standard_input"), input);
  piped.args.insert(piped.args.begin(), "-p");
  const std::string no_memory = "Can not allocate the memory.";
  const seam_case cases[] = {
      {"the reservation is refused: the block grows instead", piped, "fail=mmap#1:ENOMEM", ""},
      {"the reservation's head cannot be used: the block grows instead", piped, "fail=mprotect#1:ENOMEM", ""},
      {"no memory as the reserved block fills", piped, "fail=mprotect#2:ENOMEM", no_memory},
      {"the grown block cannot grow", piped, "fail=mmap#1:ENOMEM;fail=realloc#1:ENOMEM", no_memory},
      {"the pipe's size cannot be asked", piped, "fail=fcntl#4:EINVAL", ""},
      {"the pipe may not be enlarged", piped, "fail=fcntl#5:EPERM", ""},
      {"a read fails after some data", piped, "fail=read#2:EIO", "Can not read the input data."},
      {"a read fails after some data, the block grown", piped, "fail=mmap#1:ENOMEM;fail=read#2:EIO",
       "Can not read the input data."},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// The number of the first read after the first write of the outfile in a
// clean run of s, or 0.
std::size_t first_read_after_a_write(const scenario& s) {
  std::size_t reads = 0;
  bool written = false;
  for (const std::string& call : run_scenario(s, "", true).calls) {
    written = written || call == "write";
    if (call != "read") continue;
    ++reads;
    if (written) return reads;
  }
  return 0;
}

// A pipe streamed into a temporary outfile, where reads and writes take
// turns once the first buffer-full is in: whatever fails after the first
// write, the run ends with the message of the input held whole, and no
// outfile. How much each read gets is up to the feeding side, so the reads
// failed are counted from a clean run, and every read from there on fails
// (a run whose reads came in smaller pieces fails earlier, with the same
// message).
TEST(SeamCases, StreamedInput) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
  const scenario s = named("streamed_input");
  // A zero byte the first pass meets after the first piece is written.
  scenario binary = s;
  binary.input[1048000] = '\0';
  const std::string refusal = "Binary input data. Use the \"-b\" option.";
  binary.messages.push_back(refusal);
  // No read after a write means the input was held whole, not streamed.
  const std::size_t late_read = first_read_after_a_write(s);
  ASSERT_GT(late_read, 0u);
  const std::string late_reads_fail = "fail=read#" + std::to_string(late_read) + "..100000:EIO";
  const std::string cannot_read = "Can not read the input data.";
  const seam_case cases[] = {
      {"the reads fail once the outfile is written", s, late_reads_fail, cannot_read},
      {"a write fails", s, "fail=write#2:ENOSPC", cannot_write},
      {"a write fails, then the reads", s, "fail=write#1:ENOSPC;" + late_reads_fail, cannot_read},
      {"a write fails, then a zero byte comes", binary, "fail=write#1:ENOSPC", refusal},
      {"a zero byte comes, then the reads fail", binary, late_reads_fail, cannot_read},
      {"the outfile cannot be named at the end", s, "fail=linkat#1:EIO", cannot_create},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// A large piped input costs one reservation, no growth and no copy; on the
// Linux route the pipe is enlarged before the first read.
TEST(SeamCases, PipedInputIsReadIntoOneReservation) {
  ONLY_FOR_THE_TABLE(posix_fault_table());
  std::string input;
  while (input.size() < (std::size_t{5} << 20)) input += "colour and more\n";
  // Held whole for -p, which needs every position first; into a hidden
  // outfile it would be streamed instead.
  scenario piped = with_input(named("standard_input"), input);
  piped.args.insert(piped.args.begin(), "-p");
  const observed_run got = run_scenario(piped, "", true);
  ASSERT_EQ(got.run.exit_code, 0);
  const auto& calls = got.calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "mmap"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "mremap"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "realloc"), 0);
  const auto reservation = std::find(calls.begin(), calls.end(), "mmap");
  const auto first_read = std::find(calls.begin(), calls.end(), "read");
  ASSERT_TRUE(reservation < first_read);
  const std::vector<std::string> before_reservation(calls.begin(), reservation);
  const std::vector<std::string> enlarged = {"fcntl", "fcntl"};
  const bool enlarges =
      before_reservation.size() >= 2 && std::equal(enlarged.begin(), enlarged.end(), before_reservation.end() - 2);
  EXPECT_EQ(enlarges, !on_portable_posix_route());
}

// Where the first open of a new outfile finds no room for a temporary file
// beside it, the outfile would be made where it stands, seen, before the
// input is all there: it is given up before anything is written, the input
// is held whole, and the run goes on as it would have from the start,
// opening the outfile again. The first open is of a file named as the
// placeholder, the second the directory test, the third the unnamed
// temporary file; its named stand-in is made relative to the directory,
// which the first openat opens.
TEST(SeamCases, StreamedInputHeldWholeAfterAll) {
  ONLY_ON_THE_LINUX_ROUTE();
  const seam_case cases[] = {
      {"a new outfile would be made in place", named("streamed_input"), "fail=open#3:EOPNOTSUPP;fail=openat#1:EACCES",
       ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// The same roads through the Windows build. The first CreateFileA opens the
// infile; where the outfile is missing, the second is the existence test's.
// The next asks whether the outfile is the infile (for the mapping), the
// next looks at the outfile and the next makes the temporary file: the
// fifth for a new outfile, the fourth for an existing one. A move is tried
// six times before it counts as refused.
TEST(WindowsSeamCases, NewOutfiles) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario s = named("new_outfile");
  const std::string no_temporary = "fail=CreateFileA#5..104:ERROR_FILE_EXISTS";
  const seam_case cases[] = {
      {"every temporary name taken: the new outfile is made in place", s, no_temporary, ""},
      {"made in place, then a write fails: it goes again", s, no_temporary + ";fail=WriteFile#1:ERROR_DISK_FULL",
       cannot_write},
      {"made in place, then its close fails", s, no_temporary + ";fail=CloseHandle#3:ERROR_INVALID_HANDLE",
       cannot_write},
      {"made in place, but the name was taken meanwhile", s, no_temporary + ";fail=CreateFileA#105:ERROR_FILE_EXISTS",
       exists},
      {"under -o, a name taken meanwhile is no file this run made", without_file(named("overwrite"), "out.txt"),
       no_temporary + ";fail=CreateFileA#105:ERROR_FILE_EXISTS", cannot_create},
      {"the name is taken at the move", s, "fail=MoveFileExA#1:ERROR_ALREADY_EXISTS", exists},
      {"a move held up by a scanner goes at the next try", s, "fail=MoveFileExA#1..5:ERROR_SHARING_VIOLATION", ""},
      // The name is taken whoever holds it, so no turn is waited for.
      {"the outfile appeared held open to another program", s, "fail=CreateFileA#4:ERROR_SHARING_VIOLATION",
       cannot_create},
      {"in a subdirectory", in_subdirectory(s), "", ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(WindowsSeamCases, ReplacedOutfiles) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario s = named("overwrite");
  const std::string refused = "fail=MoveFileExA#1..6:ERROR_SHARING_VIOLATION";
  const seam_case cases[] = {
      {"the move cannot replace the outfile: the output is copied into it", s, refused, ""},
      // The copy reads the temporary file (ReadFile#2 after the old content)
      // and writes the room and the output.
      {"copied in, then a write fails: the old content comes back", s, refused + ";fail=WriteFile#3:ERROR_IO_DEVICE",
       cannot_write},
      {"copied in, and the temporary file cannot be read", s, refused + ";fail=ReadFile#2:ERROR_IO_DEVICE",
       cannot_write},
      {"the move refuses for another reason", s, "fail=MoveFileExA#1:ERROR_NOT_SAME_DEVICE", cannot_create},
      {"the resolved path cannot be told: written in place", s,
       "fail=GetFinalPathNameByHandleA#1:ERROR_NOT_ENOUGH_MEMORY", ""},
      {"every temporary name taken: written in place", s, "fail=CreateFileA#4..103:ERROR_FILE_EXISTS", ""},
      {"another run holds the outfile: this one waits its turn", s, "fail=CreateFileA#3..12:ERROR_SHARING_VIOLATION",
       ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

TEST(WindowsSeamCases, InPlaceWrites) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario s = named("hard_linked_grows");
  // The fourth CreateFileA opens the file to write it where it stands; the
  // first WriteFile secures the room, the second writes the output.
  const seam_case cases[] = {
      {"an empty file: nothing to keep, a write fails", with_file(s, "out.txt", ""), "fail=WriteFile#2:ERROR_IO_DEVICE",
       cannot_write},
      {"no memory to keep the old content: it is kept in a file", s, "fail=VirtualAlloc#1:ERROR_NOT_ENOUGH_MEMORY", ""},
      // The file of the old bytes is the fifth CreateFileA; its copy is the
      // first WriteFile, the zeros the second, the output the third.
      {"kept in a file, a write fails: it comes back from there", s,
       "fail=VirtualAlloc#1:ERROR_NOT_ENOUGH_MEMORY;fail=WriteFile#3:ERROR_IO_DEVICE", cannot_write},
      {"no memory and no file to keep it in", s,
       "fail=VirtualAlloc#1:ERROR_NOT_ENOUGH_MEMORY;fail=CreateFileA#5:ERROR_TOO_MANY_OPEN_FILES", cannot_write},
      {"no read access: the old content could not be kept", s, "fail=CreateFileA#4:ERROR_ACCESS_DENIED", cannot_write},
      {"no read access, and nothing old to keep", with_file(s, "out.txt", ""), "fail=CreateFileA#4:ERROR_ACCESS_DENIED",
       ""},
      {"the file ends early while its old content is kept", s, "fail=ReadFile#1:NOTHING", cannot_write},
      {"the zeros that secure the room do not fit", s, "fail=WriteFile#1:ERROR_DISK_FULL", cannot_write},
      {"a write that moves nothing", s, "fail=WriteFile#2:NOTHING", cannot_write},
      {"no lock on this file system", s, "fail=LockFileEx#1:ERROR_NOT_SUPPORTED", ""},
      {"the lock refused", s, "fail=LockFileEx#1:ERROR_LOCK_VIOLATION", cannot_write},
      // Each turn tries to open it for reading and writing, then for writing.
      {"another run writes it where it stands: this one waits its turn", s,
       "fail=CreateFileA#4..13:ERROR_SHARING_VIOLATION", ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// The third CreateFileA opens an existing outfile to append to it.
TEST(WindowsSeamCases, Appends) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario s = named("append_existing");
  const seam_case cases[] = {
      {"another run appends to the outfile: this one waits its turn", s,
       "fail=CreateFileA#3..12:ERROR_SHARING_VIOLATION", ""},
      // Far more calls fail than the wait tries.
      {"the outfile stays held: the wait gives up", s, "fail=CreateFileA#3..300:ERROR_SHARING_VIOLATION",
       cannot_create},
      // One refusal ends the run: a second try would pass.
      {"the outfile may not be written", s, "fail=CreateFileA#3:ERROR_ACCESS_DENIED", cannot_create},
      {"no handle left", s, "fail=CreateFileA#3:ERROR_TOO_MANY_OPEN_FILES", cannot_create},
      {"the size cannot be asked", s, "fail=GetFileSizeEx#1:ERROR_INVALID_FUNCTION", cannot_write},
      {"the close after the append fails: it comes off again", s, "fail=CloseHandle#4:ERROR_INVALID_HANDLE",
       cannot_write},
      {"the close fails and the file cannot be opened again at first", s,
       "fail=CloseHandle#4:ERROR_INVALID_HANDLE;fail=CreateFileA#4..5:ERROR_SHARING_VIOLATION", cannot_write},
      {"a made file whose append fails goes again", named("append_new"), "fail=WriteFile#1:ERROR_DISK_FULL",
       cannot_write},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

// A console event that arrives while an append waits its turn ends the run
// as it ends any other, with the outfile as it was, and at once: not after
// the tries that the wait has left.
TEST(WindowsSeamCases, ConsoleEventWhileWaitingTurn) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario s = named("append_existing");
  const observed_run before = state_before(s);
  for (const char* event : {"CTRL_C_EVENT", "CTRL_CLOSE_EVENT"}) {
    SCOPED_TRACE(event);
    const observed_run got = run_scenario(
        s, std::string("fail=CreateFileA#3..300:ERROR_SHARING_VIOLATION;event=CreateFileA#8:") + event, true);
    EXPECT_EQ(got.run.exit_code, 0xC000013A & 0xFF);
    EXPECT_EQ(got.run.err, "");
    EXPECT_EQ(compare_files(before, got), "");
    // The event comes before the sixth try; a try or two more may start
    // while its thread gets going.
    EXPECT_LE(std::count(got.calls.begin(), got.calls.end(), "CreateFileA"), 10);
  }
}

TEST(WindowsSeamCases, UndoRefusedEveryTime) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const refused_undo cases[] = {
      {"a temporary file that cannot be removed", "new_outfile",
       "fail=WriteFile#1:ERROR_DISK_FULL;fail=DeleteFileA#1..30:ERROR_ACCESS_DENIED"},
      {"an append that cannot be cut back", "append_existing",
       "fail=WriteFile#1:ERROR_DISK_FULL;fail=SetEndOfFile#1..3:ERROR_ACCESS_DENIED"},
      {"old content that cannot be written back", "hard_linked_grows",
       "fail=WriteFile#2:ERROR_DISK_FULL;fail=WriteFile#3..5:ERROR_IO_DEVICE;fail=SetEndOfFile#1..3:ERROR_ACCESS_"
       "DENIED"},
  };
  expect_the_message_all_the_same(cases);
}

TEST(WindowsSeamCases, Infiles) {
  ONLY_FOR_THE_TABLE(win32_fault_table());
  const scenario mapped = named("new_outfile");
  const scenario read = named("standard_output_pipe");
  const std::string cannot_read = "Can not read the infile: \"in.txt\"";
  const seam_case cases[] = {
      {"the file ends before its size", read, "fail=ReadFile#1:NOTHING", cannot_read},
      {"the mapping is refused: the file is read instead", mapped, "fail=CreateFileMappingA#1:ERROR_NOT_ENOUGH_MEMORY",
       ""},
      {"no view of the mapping: the file is read instead", mapped, "fail=MapViewOfFile#1:ERROR_NOT_ENOUGH_MEMORY", ""},
  };
  for (const seam_case& c : cases) run_seam_case(c);
}

}  // namespace
}  // namespace vop_test
