#include "common/paths.h"

namespace vop {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string name_part(std::string_view path) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (is_separator(path[i])) begin = i + 1;
  // A quoted path (as a program path can arrive) loses its opening quote;
  // only a quote at the very front is one, the rest of the name ends at the
  // closing one.
  if (begin == 0 && !path.empty() && path[0] == '"') begin = 1;
  std::string_view name = path.substr(begin);
  return std::string(name.substr(0, name.find('"')));
}

std::string path_part(std::string_view path) {
  // Whatever follows a "|" cannot belong to the directory.
  const std::string_view head = path.substr(0, path.find('|'));
  for (std::size_t i = head.size(); i > 0; --i)
    if (is_separator(head[i - 1])) return std::string(head.substr(0, i));
  return std::string();
}

}  // namespace vop
