#include "replace/core.h"

#include <new>

#include "common/option_list.h"
#include "common/sizes.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "replace/fold_table.h"
#include "replace/operands.h"
#include "replace/output.h"
#include "replace/search.h"

namespace vop {

std::int32_t data_size = 0;

namespace {

[[noreturn]] void out_of_memory() { fatal_error("Memory allocation/write error."); }

bool ignoring_case() { return option_given('i'); }

void search(const std::uint8_t* data, const operand& find) {
  try {
    if (!ignoring_case()) {
      find_occurrences(data, find.bytes, data_size, find.length);
      return;
    }
    // Only the find operand is lowered; the data is lowered byte by byte as
    // the search compares it, so no folded copy of it is needed.
    std::uint8_t* folded_find = alloc_block(find.length);
    if (folded_find == nullptr) out_of_memory();
    fold_bytes(find.bytes, folded_find, find.length);
    find_folded_occurrences(data, folded_find, data_size, find.length);
    free_block(folded_find);
  } catch (const std::bad_alloc&) {
    // The occurrence list could not grow.
    out_of_memory();
  }
}

}  // namespace

void search_and_replace(std::uint8_t* data, const std::string& find_text, const std::string& replace_text,
                        const std::string& outfile) {
  // The find list is parsed (and refused) before the replace list is looked at.
  operand find = build_find_operand(find_text);
  operand replace = build_replace_operand(replace_text);

  search(data, find);

  const std::int32_t count = static_cast<std::int32_t>(occurrence_positions.size());
  const std::int64_t output_length = output_length_for(data_size, find.length, replace.length, count);
  if (output_length > largest_size) out_of_memory();
  // An output of length 0 needs no block.
  std::uint8_t* output = nullptr;
  if (output_length > 0) {
    output = alloc_block(output_length);
    if (output == nullptr) out_of_memory();
  }

  // An empty replace operand (an empty text, or a byte list that yields no
  // byte) makes this a deletion.
  const std::int32_t written = replace_pass(data, data_size, output, find.length, replace.bytes, replace.length);
  release_operand(find);
  release_operand(replace);
  write_result(output, written, data, outfile);
}

}  // namespace vop
