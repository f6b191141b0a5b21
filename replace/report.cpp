#include "replace/report.h"

#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/text.h"
#include "replace/search.h"

namespace vop {

namespace {

// Position lines go out in groups of whole lines, so that a long list costs
// a few writes instead of one per line, and little memory.
constexpr std::size_t position_group_bytes = 64 * 1024;

// Room for a group and one more line, or for the count line; obtained
// before the output is written and never grown.
constexpr std::size_t report_capacity = position_group_bytes + 64;
std::string report_text;

void print_positions() {
  open_console();
  std::string& group = report_text;  // lines joined by CR LF; print_line ends the last one
  group.clear();
  for (const std::int32_t position : occurrence_positions) {
    if (group.size() >= position_group_bytes) {
      print_line(group);
      group.clear();
    } else {
      group += "\r\n";
    }
    group += format_decimal(position);
  }
  print_line(group);
  close_console();
}

}  // namespace

void prepare_reports(const run_settings& settings) {
  if (settings.report_positions || settings.report_count) report_text.reserve(report_capacity);
}

void report_results(const run_settings& settings, std::int64_t count) {
  if (settings.report_positions && count > 0) print_positions();
  if (settings.report_count) {
    open_console();
    print_line("");
    report_text.assign("Found: ").append(format_decimal(count)).append(" occurence(s).");
    print_line(report_text);
    close_console();
  }
  end_process(0);
}

}  // namespace vop
