#include "replace/operands.h"

#include <cstring>
#include <string>

#include "common/parameter_text.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

namespace {

std::string_view trim_blanks(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

std::string out_of_range_message(std::string_view field) {
  return "The value: \"" + std::string(field) + "\" is not allowed. Must be from 0 to 255.";
}

std::string invalid_value_message(std::string_view field) { return "Invalid value: \"" + std::string(field) + "\""; }

// A block of text.size() bytes, or nullptr for an empty text. Running out of
// memory here ends the run before anything is searched or written.
std::uint8_t* operand_block(std::string_view text) {
  if (text.empty()) return nullptr;
  std::uint8_t* block = alloc_block(static_cast<std::int64_t>(text.size()));
  if (block == nullptr) fatal_error("Memory allocation/write error.");
  return block;
}

// The bytes of the text, or of its byte list; an empty text gives an empty
// operand without being parsed.
operand build_operand(std::string_view text, bool byte_lists) {
  operand op;
  op.bytes = operand_block(text);
  if (op.bytes == nullptr) return op;
  if (byte_lists) {
    op.length = parse_byte_list(text, op.bytes);
  } else {
    std::memcpy(op.bytes, text.data(), text.size());
    op.length = static_cast<std::int32_t>(text.size());
  }
  return op;
}

}  // namespace

byte_list_reading read_byte_list(std::string_view text, std::uint8_t* target) {
  byte_list_reading reading;
  std::size_t field_start = 0;
  while (field_start <= text.size()) {
    const std::size_t comma = text.find(',', field_start);
    const std::size_t field_end = comma == std::string_view::npos ? text.size() : comma;
    const std::string_view field = trim_blanks(text.substr(field_start, field_end - field_start));
    // The list ends at its first empty field; whatever follows is ignored.
    if (field.empty()) break;

    const std::int64_t value = parse_number(field);
    if (value < 0 || value > 255) {
      reading.refusal = out_of_range_message(field);
      break;
    }
    // Only a field of zeros is the byte 0; anything else that reads as 0
    // (letters, "$0", "-0", "0x41") is a typing mistake.
    if (value == 0 && field.find_first_not_of('0') != std::string_view::npos) {
      reading.refusal = invalid_value_message(field);
      break;
    }

    target[reading.count++] = static_cast<std::uint8_t>(value);
    if (comma == std::string_view::npos) break;
    field_start = comma + 1;
  }
  return reading;
}

std::int32_t parse_byte_list(std::string_view text, std::uint8_t* target) {
  const byte_list_reading reading = read_byte_list(text, target);
  if (!reading.refusal.empty()) fatal_error(reading.refusal);
  return reading.count;
}

operand build_find_operand(std::string_view find_text, bool byte_lists) {
  operand op = build_operand(find_text, byte_lists);
  if (op.length == 0) fatal_error("No find string selected.");
  return op;
}

operand build_replace_operand(std::string_view replace_text, bool byte_lists) {
  return build_operand(replace_text, byte_lists);
}

void release_operand(operand& op) {
  if (op.bytes != nullptr) free_block(op.bytes);
  op = operand{};
}

}  // namespace vop
