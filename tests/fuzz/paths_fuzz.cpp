// name_part and path_part: a plain reading of their definitions, and the
// properties the callers rely on.
#include "common/paths.h"
#include "fuzz_support.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The text after the last separator, or the whole text; a double quote that
// opens the whole text is skipped; the name ends before the next quote.
std::string plain_name(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/");
  std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
  if (last == std::string_view::npos && name.starts_with('"')) name.remove_prefix(1);
  return std::string(name.substr(0, name.find('"')));
}

// Up to and including the last separator before the first bar.
std::string plain_directory(std::string_view path) {
  std::string directory;
  std::string pending;
  for (const char c : path) {
    if (c == '|') break;
    pending += c;
    if (is_separator(c)) {
      directory += pending;
      pending.clear();
    }
  }
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(bytes), size);
  const std::string name = vop::name_part(path);
  const std::string directory = vop::path_part(path);
  auto fail = [&](const std::string& what) {
    fuzz::diverged(what + "\n  path " + fuzz::shown(path) + "\n  name part " + fuzz::shown(name) + "\n  path part " +
                   fuzz::shown(directory));
  };

  if (name != plain_name(path)) fail("name part differs from " + fuzz::shown(plain_name(path)));
  if (directory != plain_directory(path)) fail("path part differs from " + fuzz::shown(plain_directory(path)));

  if (name.find_first_of("\\/\"") != std::string::npos) fail("a separator or a quote in the name part");
  if (path.find(name) == std::string_view::npos) fail("the name part is not in the path");
  if (!path.starts_with(directory)) fail("the path part is not a prefix");
  if (!directory.empty() && !is_separator(directory.back())) fail("the path part does not end with a separator");
  if (directory.find('|') != std::string::npos) fail("a bar in the path part");
  // The two parts together begin the path, unless a separator stands after
  // the first bar or the name lost the quote that opens the path.
  const std::size_t last = path.find_last_of("\\/");
  const bool separators_before_bar = last == std::string_view::npos || last < path.find('|');
  const bool quote_skipped = last == std::string_view::npos && path.starts_with('"');
  if (separators_before_bar && !quote_skipped && !path.starts_with(directory + name))
    fail("path part + name part is not a prefix");
  return 0;
}
