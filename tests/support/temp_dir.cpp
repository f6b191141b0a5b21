#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vop_test {

temp_dir::temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "vop-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // Entries a test made unreadable or unwritable must not stop the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void temp_dir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string temp_dir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool temp_dir::exists(const std::string& name) const {
  std::error_code ec;
  return fs::symlink_status(file(name), ec).type() != fs::file_type::not_found;
}

void temp_dir::make_dir(const std::string& name) const { fs::create_directories(file(name)); }

std::vector<std::string> temp_dir::entries(const std::string& subdir) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(subdir.empty() ? path_ : file(subdir)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned permission_bits(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

}  // namespace vop_test
