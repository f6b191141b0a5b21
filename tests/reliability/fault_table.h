// The errors each call of a backend's fault seam can really return, by the
// call's name in the fault plan's log. The torture sweep fails every call
// with each error of its entry. An error that only names a state the files
// are not in (ENOENT for a name that is there) is not a fault and not listed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vop_test {

struct fault_table {
  std::map<std::string, std::vector<std::string>> errors_by_call;
  // Errors the program must ride out (an interrupted or partial call): a run
  // that meets only these completes exactly as a clean run does.
  std::set<std::string> ridden_out;
  // The calls that write console lines: where one of them fails, the line
  // is dropped and the run goes on.
  std::set<std::string> console_line_calls;
};

// The POSIX backend's table.
const fault_table& posix_fault_table();

// The Win32 backend's table, by the Win32 names of the calls.
const fault_table& win32_fault_table();

// The table for the program under test: VOP_FAULT_TABLE names it ("posix"
// when unset, or "win32"); nullptr when there is none of that name.
const fault_table* chosen_fault_table();

}  // namespace vop_test
