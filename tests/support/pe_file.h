// A little reader of Windows program files: enough to find the version
// record among the resources and the names of the imported libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vop_test {

class pe_file {
 public:
  // Reads a 64-bit image; throws when the file is none.
  explicit pe_file(const std::string& path);

  std::uint16_t u16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;

  // File offset and size of a data directory entry (1 imports, 2 resources).
  std::pair<std::uint32_t, std::uint32_t> directory(int index) const;

  std::uint32_t offset_of(std::uint32_t rva) const;

  std::string c_string(std::size_t at) const;

  // UTF-16 text from at up to its NUL or the limit, narrowed (the texts
  // checked here are ASCII); end is set past the NUL.
  std::string wide_string(std::size_t at, std::size_t limit, std::size_t& end) const;

 private:
  struct section {
    std::uint32_t rva, size, file_offset;
  };
  void need(std::size_t at, std::size_t n) const;
  unsigned byte(std::size_t at) const;

  std::string bytes_;
  std::uint32_t optional_ = 0;
  std::vector<section> sections_;
};

struct version_record {
  std::uint32_t file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  std::map<std::string, std::string> strings;
};

// The version resource (type 16, first name, first language).
version_record read_version_record(const pe_file& pe);

// The imported libraries, in lower case.
std::vector<std::string> imported_libraries(const pe_file& pe);

}  // namespace vop_test
