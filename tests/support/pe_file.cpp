#include "tests/support/pe_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vop_test {

pe_file::pe_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
  const std::uint32_t pe = u32(0x3C);
  if (u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
  const std::uint32_t coff = pe + 4;
  const std::uint16_t sections = u16(coff + 2);
  optional_ = coff + 20;
  if (u16(optional_) != 0x20B) throw std::runtime_error("not a 64-bit image");
  const std::uint32_t section_table = optional_ + u16(coff + 16);
  for (std::uint16_t i = 0; i < sections; ++i) {
    const std::uint32_t s = section_table + 40u * i;
    sections_.push_back({u32(s + 12), std::max(u32(s + 8), u32(s + 16)), u32(s + 20)});
  }
}

std::uint16_t pe_file::u16(std::size_t at) const {
  need(at, 2);
  return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
}

std::uint32_t pe_file::u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }

std::pair<std::uint32_t, std::uint32_t> pe_file::directory(int index) const {
  const std::uint32_t entry = optional_ + 112 + 8u * static_cast<std::uint32_t>(index);
  return {offset_of(u32(entry)), u32(entry + 4)};
}

std::uint32_t pe_file::offset_of(std::uint32_t rva) const {
  for (const auto& s : sections_) {
    if (rva >= s.rva && rva < s.rva + s.size) return rva - s.rva + s.file_offset;
  }
  throw std::runtime_error("address outside every section");
}

std::string pe_file::c_string(std::size_t at) const {
  std::string out;
  while (byte(at) != 0) out += static_cast<char>(byte(at++));
  return out;
}

std::string pe_file::wide_string(std::size_t at, std::size_t limit, std::size_t& end) const {
  std::string out;
  while (at + 1 < limit && u16(at) != 0) {
    out += static_cast<char>(u16(at) & 0xFF);
    at += 2;
  }
  end = at + 2;
  return out;
}

void pe_file::need(std::size_t at, std::size_t n) const {
  if (at + n > bytes_.size()) throw std::runtime_error("read past the end of the file");
}

unsigned pe_file::byte(std::size_t at) const {
  need(at, 1);
  return static_cast<unsigned char>(bytes_[at]);
}

namespace {

std::size_t align4(std::size_t at, std::size_t base) { return base + ((at - base + 3) & ~std::size_t{3}); }

// One block of the version resource and its children: the fixed part from
// the root, the texts from the String blocks.
void read_version_block(const pe_file& pe, std::size_t at, std::size_t base, int depth, version_record& record) {
  const std::size_t length = pe.u16(at);
  const std::size_t value_length = pe.u16(at + 2);
  const bool text = pe.u16(at + 4) == 1;
  const std::size_t end = at + length;
  std::size_t after_key = 0;
  const std::string key = pe.wide_string(at + 6, end, after_key);
  const std::size_t value = align4(after_key, base);
  if (depth == 0) {
    if (key != "VS_VERSION_INFO" || pe.u32(value) != 0xFEEF04BD) throw std::runtime_error("no version record");
    record.file_ms = pe.u32(value + 8);
    record.file_ls = pe.u32(value + 12);
    record.product_ms = pe.u32(value + 16);
    record.product_ls = pe.u32(value + 20);
  }
  if (depth == 3 && text) {
    std::size_t unused = 0;
    record.strings[key] = pe.wide_string(value, end, unused);
    return;
  }
  std::size_t child = align4(value + (text ? 2 * value_length : value_length), base);
  while (child + 6 <= end && pe.u16(child) != 0) {
    read_version_block(pe, child, base, depth + 1, record);
    child = align4(child + pe.u16(child), base);
  }
}

}  // namespace

version_record read_version_record(const pe_file& pe) {
  const std::uint32_t root = pe.directory(2).first;
  std::uint32_t table = root;
  std::uint32_t entry_data = 0;
  for (int level = 0; level < 3; ++level) {
    const std::uint32_t count = pe.u16(table + 12) + pe.u16(table + 14);
    std::uint32_t chosen = 0;
    bool found = false;
    for (std::uint32_t i = 0; i < count && !found; ++i) {
      const std::uint32_t entry = table + 16 + 8 * i;
      if (level > 0 || pe.u32(entry) == 16) {
        chosen = pe.u32(entry + 4);
        found = true;
      }
    }
    if (!found) throw std::runtime_error("no version resource");
    if (level < 2) {
      table = root + (chosen & 0x7FFFFFFF);
    } else {
      entry_data = root + chosen;
    }
  }
  const std::uint32_t start = pe.offset_of(pe.u32(entry_data));
  version_record record;
  read_version_block(pe, start, start, 0, record);
  return record;
}

std::vector<std::string> imported_libraries(const pe_file& pe) {
  std::vector<std::string> libraries;
  for (std::uint32_t entry = pe.directory(1).first; pe.u32(entry + 12) != 0; entry += 20) {
    std::string name = pe.c_string(pe.offset_of(pe.u32(entry + 12)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    libraries.push_back(name);
  }
  return libraries;
}

}  // namespace vop_test
