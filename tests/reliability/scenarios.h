// The outfile scenarios the torture sweep runs: each one a complete run of
// the program in a fresh directory, with what a completed run must leave.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vop_test {

struct scenario_file {
  std::string name;  // relative to the run's directory; "/" separates
  std::string bytes;
};

struct scenario {
  std::string name = {};
  std::vector<std::string> args = {};
  std::vector<std::string> dirs = {};     // made first
  std::vector<scenario_file> files = {};  // made next
  // A second name for a file: {existing, new}.
  std::vector<std::pair<std::string, std::string>> links = {};
  // A directory made read-only before the run; the program then runs
  // unprivileged, so that it can make no file there.
  std::string closed_dir = {};
  std::string input = {};       // standard input
  bool stdout_to_file = false;  // standard output into a file (else a pipe)
  // The file a completed run writes, with every other name of it; none when
  // the output goes to standard output.
  std::vector<std::string> outfile_names = {};
  std::string result = {};  // the outfile's content, or the output data on standard output
  // The messages a run that fails may end with.
  std::vector<std::string> messages = {};
  bool windows_too = true;
  // Items every run of the scenario puts first in its fault plan.
  std::string plan = {};
};

const std::vector<scenario>& torture_scenarios();

// How test reports name a scenario.
inline void PrintTo(const scenario& s, std::ostream* os) { *os << s.name; }

// What a run may end with when a call fails: the read messages of the
// infile (empty: standard input), the memory messages, and the messages of
// the outfile ("-s": standard output).
std::vector<std::string> failure_messages(const std::string& infile, const std::string& outfile);

// The occurrences of find in text replaced, leftmost first, without overlaps.
std::string replaced(const std::string& text, const std::string& find, const std::string& replace);

}  // namespace vop_test
