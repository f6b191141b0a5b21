#include "cli/parameters.h"

#include "platform/params.h"

namespace vop {

std::vector<std::string> split_command_line(std::string_view line) {
  // The line ends at its first NUL, as a text does.
  if (auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);

  std::vector<std::string> words;
  std::size_t pos = 0;
  const std::size_t end = line.size();
  while (true) {
    while (pos < end && line[pos] == ' ') ++pos;
    if (pos >= end) break;
    if (line[pos] == '"') {
      const std::size_t start = pos + 1;
      const std::size_t close = line.find('"', start);
      if (close == std::string_view::npos) {
        words.emplace_back(line.substr(start));
        break;
      }
      words.emplace_back(line.substr(start, close - start));
      pos = close + 1;
    } else {
      std::size_t stop = line.find(' ', pos);
      if (stop == std::string_view::npos) stop = end;
      words.emplace_back(line.substr(pos, stop - pos));
      pos = stop < end ? stop + 1 : end;
    }
  }
  return words;
}

namespace {

// The raw command line never changes while the process runs, so it is split
// once: splitting it afresh for every parameter made a long line cost time
// in proportion to the square of its length, with a copy of every word each
// time.
const std::vector<std::string>& raw_words(const char* line) {
  static const std::vector<std::string> words = split_command_line(line);
  return words;
}

}  // namespace

std::int32_t parameter_count() {
  if (const char* line = raw_command_line()) {
    const auto& words = raw_words(line);
    return words.empty() ? 0 : static_cast<std::int32_t>(words.size() - 1);
  }
  return argument_count();
}

std::string fetch_parameter(std::int32_t index) {
  if (index < 0) return std::string();
  if (const char* line = raw_command_line()) {
    const auto& words = raw_words(line);
    const auto wanted = static_cast<std::size_t>(index) + 1;
    return wanted < words.size() ? words[wanted] : std::string();
  }
  return index < argument_count() ? argument_text(index) : std::string();
}

}  // namespace vop
