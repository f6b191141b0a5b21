// A real temporary directory, removed with everything in it at the end of
// the test.
#pragma once

#include <string>
#include <vector>

namespace vop_test {

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void make_dir(const std::string& name) const;
  // Names of the entries directly inside, sorted.
  std::vector<std::string> entries(const std::string& subdir = "") const;

 private:
  std::string path_;
};

// The permission bits of what a path names, links followed.
unsigned permission_bits(const std::string& path);

}  // namespace vop_test
