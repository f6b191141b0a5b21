#include "tests/support/run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/posix_tools.h"

extern char** environ;

namespace vop_test {

namespace {

std::vector<std::string> split_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

std::string vop_exe() {
  const char* exe = std::getenv("VOP_EXE");
  if (exe == nullptr || *exe == '\0') throw std::runtime_error("VOP_EXE is not set");
  return exe;
}

std::string vop_program_name() {
  std::string exe = vop_exe();
  auto slash = exe.find_last_of("/\\");
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

bool under_launcher() {
  const char* launcher = std::getenv("VOP_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

bool under_emulator() {
  const char* emulator = std::getenv("VOP_EMULATOR");
  return emulator != nullptr && *emulator != '\0';
}

bool on_portable_posix_route() {
  const char* route = std::getenv("VOP_POSIX_ROUTE");
  return route != nullptr && std::string(route) == "portable";
}

run_result run_program(const run_request& request) {
  std::vector<std::string> argv_text;
  if (under_launcher()) argv_text = split_blanks(std::getenv("VOP_LAUNCHER"));
  // The emulator runs the programs of the build; the system's own (the
  // shells) run as they are, and start the build's through $VOP_EMULATOR.
  const std::string program = request.program.empty() ? vop_exe() : request.program;
  const bool system_program = program.starts_with("/bin/") || program.starts_with("/usr/bin/");
  if (under_emulator() && !system_program) {
    for (auto& word : split_blanks(std::getenv("VOP_EMULATOR"))) argv_text.push_back(word);
  }
  argv_text.push_back(program);
  for (const auto& a : request.args) argv_text.push_back(a);

  int in_pipe[2], out_pipe[2], err_pipe[2], start_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe2(start_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const bool switch_ids = request.unprivileged && geteuid() == 0;
  const file_owner account = switch_ids ? unprivileged_account() : file_owner{};
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  for (const auto& e : request.env) env_text.push_back(e);
  std::vector<char*> env_ptrs;
  for (auto& e : env_text) env_ptrs.push_back(e.data());
  env_ptrs.push_back(nullptr);
  std::vector<char*> argv_ptrs;
  for (auto& a : argv_text) argv_ptrs.push_back(a.data());
  argv_ptrs.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // What went wrong before the program started goes back through the
    // start pipe, which the exec itself closes.
    auto fail = [&](const std::string& what) {
      const std::string text = what + ": " + std::strerror(errno);
      if (write(start_pipe[1], text.data(), text.size()) < 0) _exit(127);
      _exit(127);
    };
    close(start_pipe[0]);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!request.stdin_path.empty()) {
      const int fd = open(request.stdin_path.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, 0) < 0) fail("cannot open " + request.stdin_path + " as standard input");
      close(fd);
    }
    if (!request.stdout_path.empty()) {
      const int fd = open(request.stdout_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (fd < 0 || dup2(fd, 1) < 0) fail("cannot open " + request.stdout_path + " as standard output");
      close(fd);
    }
    if (request.close_stdin) close(0);
    if (request.close_stdout) close(1);
    if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) fail("cannot enter " + request.cwd);
    if (switch_ids && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
      fail("cannot switch to the ids " + std::to_string(account.uid) + ":" + std::to_string(account.gid));
    signal(SIGPIPE, SIG_DFL);
    execvpe(argv_ptrs[0], argv_ptrs.data(), env_ptrs.data());
    fail("cannot start " + argv_text[0]);
  }
  close(start_pipe[1]);
  run_result result;
  char start_text[512];
  for (ssize_t r; (r = read(start_pipe[0], start_text, sizeof start_text)) != 0;) {
    if (r > 0) result.start_error.append(start_text, static_cast<std::size_t>(r));
    if (r < 0 && errno != EINTR) break;
  }
  close(start_pipe[0]);
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (request.while_running && result.start_error.empty()) request.while_running(static_cast<int>(pid));

  // Feed standard input and drain both outputs at the same time, so a large
  // input or output never blocks either side.
  int in_fd = in_pipe[1];
  fcntl(in_fd, F_SETFL, O_NONBLOCK);
  std::size_t fed = 0;
  // With hold_stdin_open the write end stays with us (held_fd) until the
  // program has ended.
  int held_fd = -1;
  auto input_done = [&] {
    if (request.hold_stdin_open)
      held_fd = in_fd;
    else
      close(in_fd);
    in_fd = -1;
  };
  if (request.input.empty()) input_done();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.deadline_seconds);
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    const auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    if (poll(fds, n, static_cast<int>(wait_ms)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, request.input.data() + fed, request.input.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if (w < 0 && errno != EAGAIN) fed = request.input.size();
        if (fed == request.input.size()) input_done();
      } else {
        char buf[65536];
        ssize_t r = read(fds[i].fd, buf, sizeof buf);
        std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
        if (r > 0) {
          sink.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || errno != EINTR) {
          close(fds[i].fd);
          (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
        }
      }
    }
  }
  signal(SIGPIPE, old_pipe);
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (held_fd >= 0) close(held_fd);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

run_result run_vop(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
  run_request request;
  request.args = args;
  request.cwd = cwd;
  request.input = input;
  return run_program(request);
}

}  // namespace vop_test
