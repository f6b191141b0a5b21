// Turning the find and replace parameters into byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vop {

// What reading a byte list gives: the number of bytes written, or the
// message that refuses the list (empty when the list is accepted).
struct byte_list_reading {
  std::int32_t count = 0;
  std::string refusal;
};

// Writes the values of a comma-separated byte list into target (at least as
// many bytes as the text has characters) and returns their number. The list
// ends at its first empty field. Reading stops at the first bad value, with
// its message; the bytes before it are in target.
byte_list_reading read_byte_list(std::string_view text, std::uint8_t* target);

// read_byte_list for the run: a bad value ends the run with its message.
std::int32_t parse_byte_list(std::string_view text, std::uint8_t* target);

// A find or replace operand: a block of its own (nullptr when empty) and the
// number of bytes in use.
struct operand {
  std::uint8_t* bytes = nullptr;
  std::int32_t length = 0;
};

// The find operand from the find text: its bytes, or its byte list where
// byte_lists (-A) is set. A list that yields no byte ends the run with "No
// find string selected.".
operand build_find_operand(std::string_view find_text, bool byte_lists);

// The replace operand from the replace text; an empty text gives an empty
// operand without being parsed.
operand build_replace_operand(std::string_view replace_text, bool byte_lists);

void release_operand(operand& op);

}  // namespace vop
