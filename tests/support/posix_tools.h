// Process and file-system controls that the platform tests need and the
// standard library does not offer: ids, the umask, owners, named pipes,
// resource limits and signals.
#pragma once

#include <string>

namespace vop_test {

struct file_owner {
  unsigned uid = 0;
  unsigned gid = 0;
};

bool running_as_root();

// Ids that permission bits bind: those of the "nobody" account where the
// system has one, otherwise a user and a group id that no entry uses (a
// process may run under ids that have no account).
file_owner unprivileged_account();

// When running as root, switches the process to the unprivileged account for
// good, so that permission checks apply to it; throws when it cannot.
void drop_root_privileges();

// Sets the umask and returns the one before.
unsigned set_umask(unsigned mask);

file_owner owner_of(const std::string& path);
void change_owner(const std::string& path, unsigned uid, unsigned gid);

void make_fifo(const std::string& path);

// Makes a device node for the null device ("null") or the always-full device
// ("full") at the path: tests then write to their own node, never to the
// system's. Only root may; false otherwise.
bool make_device_node(const std::string& path, const std::string& device);

// How many descriptors the calling process has open.
int open_descriptor_count();

// Whether the descriptor is open on the null device.
bool descriptor_is_null_device(int fd);

// The number of a signal by its short name ("HUP", "INT", "TERM", ...);
// 0 for a name it does not know.
int signal_number(const std::string& name);

// Files of the calling process cannot grow beyond this many bytes.
void limit_file_size(long bytes);

// A write that reaches the file size limit then raises this signal in the
// calling process, from inside that write.
void raise_signal_at_file_size_limit(int signal_number);

void raise_signal(int signal_number);

// A tmpfs of its own, mounted on an empty directory for the life of the
// object, so that a test can fill a real file system to the brim. Only root
// may mount; mounted() is false otherwise, and why_not() tells the reason.
class small_file_system {
 public:
  // options as mount takes them: "size=512k", "size=4m,nr_inodes=3".
  small_file_system(const std::string& mount_point, const std::string& options);
  ~small_file_system();
  small_file_system(const small_file_system&) = delete;
  small_file_system& operator=(const small_file_system&) = delete;

  bool mounted() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string mount_point_;
  std::string why_not_;
};

}  // namespace vop_test
