// The raw command-line splitting against a second splitter, written byte by
// byte from the rules: only the blank separates, a double quote groups only
// where it opens a word, nothing is escaped, the line ends at its first NUL.
#include "cli/parameters.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> plain_split(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto ended = [&] { return i >= line.size() || line[i] == '\0'; };
  while (true) {
    while (!ended() && line[i] == ' ') ++i;
    if (ended()) return words;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (!ended() && line[i] != '"') word += line[i++];
      words.push_back(word);
      if (ended()) return words;
      ++i;  // the closing quote, whatever follows it
    } else {
      while (!ended() && line[i] != ' ') word += line[i++];
      words.push_back(word);
    }
  }
}

std::string shown(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += " " + fuzz::shown(w);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(bytes), size);
  const std::vector<std::string> got = vop::split_command_line(line);
  const std::vector<std::string> expected = plain_split(line);
  if (got != expected)
    fuzz::diverged("split of " + fuzz::shown(line) + "\n  got     " + shown(got) + "\n  expected" + shown(expected));
  return 0;
}
