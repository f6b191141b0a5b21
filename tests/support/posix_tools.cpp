#include "tests/support/posix_tools.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vop_test {

namespace {

volatile sig_atomic_t signal_at_file_size_limit = 0;

extern "C" void on_file_size_limit(int) { raise(signal_at_file_size_limit); }

}  // namespace

bool running_as_root() { return geteuid() == 0; }

file_owner unprivileged_account() {
  if (const passwd* nobody = getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
  // The first id from here up that neither a user nor a group has.
  unsigned id = 60000;
  while (getpwuid(id) != nullptr || getgrgid(id) != nullptr) ++id;
  return {id, id};
}

void drop_root_privileges() {
  if (!running_as_root()) return;
  const file_owner account = unprivileged_account();
  if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
    throw std::runtime_error("cannot drop root privileges");
}

unsigned set_umask(unsigned mask) { return umask(static_cast<mode_t>(mask)); }

file_owner owner_of(const std::string& path) {
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) throw std::runtime_error("cannot stat " + path);
  return {entry.st_uid, entry.st_gid};
}

void change_owner(const std::string& path, unsigned uid, unsigned gid) {
  if (chown(path.c_str(), uid, gid) != 0) throw std::runtime_error("cannot chown " + path);
}

void make_fifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("cannot make fifo " + path);
}

bool make_device_node(const std::string& path, const std::string& device) {
  if (!running_as_root()) return false;
  const unsigned minor_number = device == "full" ? 7 : 3;
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor_number)) == 0;
}

int open_descriptor_count() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) throw std::runtime_error("cannot list /proc/self/fd");
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // the listing's own descriptor
}

bool descriptor_is_null_device(int fd) {
  struct stat entry {
  }, null_device{};
  if (fstat(fd, &entry) != 0 || stat("/dev/null", &null_device) != 0) return false;
  return S_ISCHR(entry.st_mode) && entry.st_rdev == null_device.st_rdev;
}

int signal_number(const std::string& name) {
  if (name == "HUP") return SIGHUP;
  if (name == "INT") return SIGINT;
  if (name == "TERM") return SIGTERM;
  if (name == "SEGV") return SIGSEGV;
  if (name == "FPE") return SIGFPE;
  if (name == "PIPE") return SIGPIPE;
  if (name == "XFSZ") return SIGXFSZ;
  return 0;
}

void limit_file_size(long bytes) {
  rlimit limit{};
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  limit.rlim_max = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the file size");
}

void raise_signal_at_file_size_limit(int signal_number) {
  signal_at_file_size_limit = signal_number;
  struct sigaction action {};
  action.sa_handler = on_file_size_limit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

void raise_signal(int signal_number) { raise(signal_number); }

small_file_system::small_file_system(const std::string& mount_point, const std::string& options)
    : mount_point_(mount_point) {
  std::filesystem::create_directories(mount_point);
  if (!running_as_root()) {
    why_not_ = "mounting a tmpfs needs root";
  } else if (mount("none", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_not_ = std::string("the system refused to mount a tmpfs: ") + std::strerror(errno);
  }
}

small_file_system::~small_file_system() {
  if (mounted()) umount2(mount_point_.c_str(), MNT_DETACH);
}

}  // namespace vop_test
