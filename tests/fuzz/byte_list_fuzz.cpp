// The byte lists of -A against a plain reading of the rules: fields between
// commas, blanks trimmed at both ends, the list ends at the first empty field,
// each value read by the number parser and judged whole. Every outcome is
// compared, the refusal messages byte for byte.
#include "common/parameter_text.h"
#include "fuzz_support.h"
#include "replace/operands.h"

namespace {

struct reading {
  std::string bytes;
  std::string refusal;
};

std::string_view without_end_blanks(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

reading plain_reading(std::string_view text) {
  reading result;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view field = without_end_blanks(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (field.empty()) return result;
    const std::string quoted = "\"" + std::string(field) + "\"";
    const std::int64_t value = vop::parse_number(field);
    if (value < 0 || value > 255) {
      result.refusal = "The value: " + quoted + " is not allowed. Must be from 0 to 255.";
      return result;
    }
    if (value == 0 && field != std::string(field.size(), '0')) {
      result.refusal = "Invalid value: " + quoted;
      return result;
    }
    result.bytes += static_cast<char>(value);
    if (comma == std::string_view::npos) return result;
    start = comma + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  // A block of exactly as many bytes as the text has characters, as the
  // operand gets.
  std::vector<std::uint8_t> target(size);
  const vop::byte_list_reading got = vop::read_byte_list(text, target.data());
  const reading expected = plain_reading(text);
  if (got.count < 0 || static_cast<std::size_t>(got.count) > size)
    fuzz::diverged("byte list " + fuzz::shown(text) + ": a count of " + std::to_string(got.count));
  const std::string got_bytes(target.begin(), target.begin() + got.count);
  if (got_bytes != expected.bytes || got.refusal != expected.refusal)
    fuzz::diverged("byte list " + fuzz::shown(text) + "\n  got      " + fuzz::shown(got_bytes) + " " +
                   fuzz::shown(got.refusal) + "\n  expected " + fuzz::shown(expected.bytes) + " " +
                   fuzz::shown(expected.refusal));
  return 0;
}
